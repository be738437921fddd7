// Small capitals for -V: every lowercase character's codes show the matching capital from
// the scaled font; the sharp s becomes two capital S, the dotless i and j their capitals.
#include "metrix/smallcaps.h"

#include <cstdint>

#include "metrix/assign.h"
#include "metrix/model.h"

namespace metrix {
namespace {

bool is_ascii_capital(char c) {
    return c >= 'A' && c <= 'Z';
}

// The sharp s's metrics are sums of S's; a sum beyond 32 bits is fatal.
int checked_sum(int a, int b) {
    int64_t sum = int64_t(a) + b;
    if (sum < INT32_MIN || sum > INT32_MAX) {
        conv_error("! germandbls small capital out of range");
        return 0;
    }
    return int(sum);
}

void mark_codes(const adobe_char &ch, std::array<adobe_char *, 256> &table, adobe_char *value) {
    for (int code : codes_of(ch)) {
        table[size_t(code)] = value;
    }
}

void pair_cases() {
    for (adobe_char *upper : char_list) {
        if (upper->name.empty() || !is_ascii_capital(upper->name[0])) {
            continue;
        }
        if (adobe_char *lower = lookup_char(ascii_lowercase(upper->name))) {
            mark_codes(*lower, smallcap_upper, upper);
            mark_codes(*upper, smallcap_lower, lower);
        }
    }
}

// The sharp s has no capital of its own: it is drawn as two capital S side by side.
void rebuild_germandbls() {
    adobe_char *g = lookup_char("germandbls");
    const adobe_char *s = lookup_char("S");
    if (g == nullptr || s == nullptr) {
        return;
    }
    mark_codes(*g, smallcap_upper, g);
    g->adobe_code = -1;
    g->width = checked_sum(s->width, s->width);
    g->llx = s->llx;
    g->lly = s->lly;
    g->urx = checked_sum(s->urx, s->width);
    g->ury = s->ury;
    g->kerns = s->kerns;
    g->parts = {pcc_entry{"S", 0, 0}, pcc_entry{"S", s->width, 0}};
}

void map_dotless(const char *dotless, const char *capital) {
    if (const adobe_char *ch = lookup_char(dotless)) {
        mark_codes(*ch, smallcap_upper, lookup_char(capital));
    }
}

}  // namespace

std::string ascii_lowercase(std::string_view name) {
    std::string lower(name);
    for (char &c : lower) {
        if (is_ascii_capital(c)) {
            c = char(c - 'A' + 'a');
        }
    }
    return lower;
}

void make_smallcaps() {
    pair_cases();
    rebuild_germandbls();
    map_dotless("dotlessi", "I");
    map_dotless("dotlessj", "J");
}

}  // namespace metrix
