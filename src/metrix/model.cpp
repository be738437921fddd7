// The converter's process-global state and the name index over char_list.
#include "metrix/model.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "metrix/afm.h"
#include "metrix/ligkern.h"

namespace metrix {

conversion_options options;
std::deque<adobe_char *> char_list;
std::array<adobe_char *, 256> adobe_by_code{};
std::string font_name = "Unknown";
std::string coding_scheme = "Unspecified";
int x_height = 400;
float italic_angle = 0.0f;
bool fixed_pitch = false;
int font_space = 0;
std::optional<encoding_vector> ps_vector;
encoding_vector out_vector;
int boundary_char = -1;
std::array<adobe_char *, 256> tex_by_code{};
std::array<int, 256> next_code{};
std::array<adobe_char *, 256> smallcap_upper{};
std::array<adobe_char *, 256> smallcap_lower{};
std::vector<uint32_t> tfm_words;
double slant_value = 0.0;

namespace {

// Records live here so that reordering char_list never moves them.
std::deque<adobe_char> char_store;

struct name_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Name to the first character of that name in char_list order.
std::unordered_map<std::string, adobe_char *, name_hash, std::equal_to<>> char_index;

}  // namespace

adobe_char *new_char() {
    adobe_char *c = &char_store.emplace_back();
    char_list.push_front(c);
    return c;
}

void name_char(adobe_char &character, std::string name) {
    character.name = std::move(name);
    // The newest character stands first in the list, so it shadows older namesakes.
    char_index.insert_or_assign(character.name, &character);
}

adobe_char *lookup_char(std::string_view name) {
    auto found = char_index.find(name);
    return found == char_index.end() ? nullptr : found->second;
}

void rebuild_char_index() {
    char_index.clear();
    for (adobe_char *c : char_list) {
        if (!c->name.empty())
            char_index.try_emplace(c->name, c);
    }
}

void reverse_char_list() {
    std::reverse(char_list.begin(), char_list.end());
    rebuild_char_index();
}

void reset_model() {
    options = conversion_options{};
    char_list.clear();
    char_index.clear();
    char_store.clear();
    adobe_by_code.fill(nullptr);
    font_name = "Unknown";
    coding_scheme = "Unspecified";
    x_height = 400;
    italic_angle = 0.0f;
    fixed_pitch = false;
    font_space = 0;
    ps_vector.reset();
    out_vector = encoding_vector{};
    boundary_char = -1;
    tex_by_code.fill(nullptr);
    next_code.fill(-1);
    smallcap_upper.fill(nullptr);
    smallcap_lower.fill(nullptr);
    tfm_words.clear();
    slant_value = 0.0;
    reset_reader_state();
    ignore_ligkern = false;
    ligkern_seen = false;
}

}  // namespace metrix
