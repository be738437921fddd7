#include "trove/expansion_bounds.h"

#include <string>

#include "trove/messages.h"

namespace trove {

namespace {

struct expansion_state {
    int depth = 0;
    std::uint64_t number = 0;
    std::size_t produced = 0;
    /// The beginning of the outermost text, as the messages show it.
    std::string shown;
};

expansion_state expansion;

std::string shown_text(std::string_view text) {
    constexpr std::size_t longest_shown = 60;
    if (text.size() <= longest_shown) {
        return std::string(text);
    }
    return std::string(text.substr(0, longest_shown)) + "...";
}

}  // namespace

expansion_step::expansion_step(std::string_view text) {
    if (expansion.depth == 0) {
        ++expansion.number;
        expansion.produced = 0;
        expansion.shown = shown_text(text);
    }
    // Counted only once past the check: a step whose construction fails is never destroyed.
    if (expansion.depth >= deepest_expansion) {
        trv_fatal("%s: Expansion nested more than %d deep", expansion.shown.c_str(),
                  deepest_expansion);
    }
    ++expansion.depth;
}

expansion_step::~expansion_step() {
    --expansion.depth;
}

std::uint64_t expansion_under_way() {
    return expansion.depth == 0 ? 0 : expansion.number;
}

void expansion_produces(std::size_t bytes) {
    expansion.produced += bytes;
    if (expansion.produced > largest_expansion) {
        trv_fatal("%s: Expansion longer than %zu bytes", expansion.shown.c_str(),
                  largest_expansion);
    }
}

}  // namespace trove
