// Adobe StandardEncoding.
#include "fontfile/standard_encoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace metrix {

namespace {

using entry = std::pair<std::string_view, int>;

// Sorted by name (bytewise), so that a name is found by binary search.
constexpr auto sorted(std::array<entry, 149> entries) {
    // Pairs compare by name first, and a string_view compares its characters as unsigned bytes, so
    // capitals come before small letters: "A", "AE", "B" and, much later, "a". The lookup below
    // compares names the same way; a different order here would make its binary search miss names.
    // The sort runs while compiling, since its result initializes a constexpr table, so the
    // entries may be listed in code order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// clang-format off
constexpr std::array<entry, 149> by_name = sorted({{
    {"space", 32},          {"exclam", 33},         {"quotedbl", 34},       {"numbersign", 35},
    {"dollar", 36},         {"percent", 37},        {"ampersand", 38},      {"quoteright", 39},
    {"parenleft", 40},      {"parenright", 41},     {"asterisk", 42},       {"plus", 43},
    {"comma", 44},          {"hyphen", 45},         {"period", 46},         {"slash", 47},
    {"zero", 48},           {"one", 49},            {"two", 50},            {"three", 51},
    {"four", 52},           {"five", 53},           {"six", 54},            {"seven", 55},
    {"eight", 56},          {"nine", 57},           {"colon", 58},          {"semicolon", 59},
    {"less", 60},           {"equal", 61},          {"greater", 62},        {"question", 63},
    {"at", 64},             {"A", 65},              {"B", 66},              {"C", 67},
    {"D", 68},              {"E", 69},              {"F", 70},              {"G", 71},
    {"H", 72},              {"I", 73},              {"J", 74},              {"K", 75},
    {"L", 76},              {"M", 77},              {"N", 78},              {"O", 79},
    {"P", 80},              {"Q", 81},              {"R", 82},              {"S", 83},
    {"T", 84},              {"U", 85},              {"V", 86},              {"W", 87},
    {"X", 88},              {"Y", 89},              {"Z", 90},              {"bracketleft", 91},
    {"backslash", 92},      {"bracketright", 93},   {"asciicircum", 94},    {"underscore", 95},
    {"quoteleft", 96},      {"a", 97},              {"b", 98},              {"c", 99},
    {"d", 100},             {"e", 101},             {"f", 102},             {"g", 103},
    {"h", 104},             {"i", 105},             {"j", 106},             {"k", 107},
    {"l", 108},             {"m", 109},             {"n", 110},             {"o", 111},
    {"p", 112},             {"q", 113},             {"r", 114},             {"s", 115},
    {"t", 116},             {"u", 117},             {"v", 118},             {"w", 119},
    {"x", 120},             {"y", 121},             {"z", 122},             {"braceleft", 123},
    {"bar", 124},           {"braceright", 125},    {"asciitilde", 126},    {"exclamdown", 161},
    {"cent", 162},          {"sterling", 163},      {"fraction", 164},      {"yen", 165},
    {"florin", 166},        {"section", 167},       {"currency", 168},      {"quotesingle", 169},
    {"quotedblleft", 170},  {"guillemotleft", 171}, {"guilsinglleft", 172}, {"guilsinglright", 173},
    {"fi", 174},            {"fl", 175},            {"endash", 177},        {"dagger", 178},
    {"daggerdbl", 179},     {"periodcentered", 180}, {"paragraph", 182},    {"bullet", 183},
    {"quotesinglbase", 184}, {"quotedblbase", 185}, {"quotedblright", 186}, {"guillemotright", 187},
    {"ellipsis", 188},      {"perthousand", 189},   {"questiondown", 191},  {"grave", 193},
    {"acute", 194},         {"circumflex", 195},    {"tilde", 196},         {"macron", 197},
    {"breve", 198},         {"dotaccent", 199},     {"dieresis", 200},      {"ring", 202},
    {"cedilla", 203},       {"hungarumlaut", 205},  {"ogonek", 206},        {"caron", 207},
    {"emdash", 208},        {"AE", 225},            {"ordfeminine", 227},   {"Lslash", 232},
    {"Oslash", 233},        {"OE", 234},            {"ordmasculine", 235},  {"ae", 241},
    {"dotlessi", 245},      {"lslash", 248},        {"oslash", 249},        {"oe", 250},
    {"germandbls", 251},
}});
// clang-format on
// Every entry given: a missing one would sort first as an empty name.
static_assert(!by_name.front().first.empty());

}  // namespace

// Names match byte for byte, so "a" gives 97 and "A" gives 65. The codes in the table run from 32
// to 251, which keeps -1 free to mean that the name is not encoded.
int standard_encoding_code(std::string_view name) {
    // Finds the first entry whose name is not less than `name`, which is the place where `name`
    // would stand, whether it is there or not. For "Adieresis" that is "B", since "A" and "AE"
    // both sort before it.
    auto at = std::lower_bound(by_name.begin(), by_name.end(), name,
                               [](const entry &e, std::string_view n) { return e.first < n; });
    // The end must be tested before the entry is read: "zz" sorts after the last name, "zero", and
    // leaves nothing to look at. The names must then be compared, because the search also stops at
    // a neighbour: "Adieresis" stops at "B" and gives -1. An empty name stops at the first entry,
    // "A", and gives -1 too.
    return at != by_name.end() && at->first == name ? at->second : -1;
}

}  // namespace metrix
