// The virtual font's TFM file.
#include "texfont/vf_tfm.h"

#include <algorithm>
#include <string>

#include "texfont/errors.h"
#include "texfont/ligkern_program.h"
#include "texfont/tfm_dims.h"

namespace metrix {
namespace {

// Turns a collected virtual font into the words of a TFM file. Character dimensions are first
// gathered into tables of distinct values, because a character's info word has room for indexes
// but not for the values. The lig/kern program, the recipes and the parameters are readied before
// any output, since the counts at the front need the size of each part. The parts are then
// appended in the fixed order of the format. A limit that merging cannot meet ends in
// format_error.
constexpr int header_words = 17;
constexpr int lig_tag = 1, list_tag = 2, extensible_tag = 3;

// Distinct values of one dimension, the zero entry first.
struct value_table {
    std::vector<int64_t> values{0};
    size_t search_from = 0;  // widths never reuse the zero entry: width 0 means no character

    // Appends a value that is not found, so indexes handed out earlier stay valid. With
    // search_from 1, the widths 5, 0, 5 get the indexes 1, 2, 1 and the table becomes 0, 5, 0.
    int index_of(int64_t v) {
        auto at = std::find(values.begin() + std::ptrdiff_t(search_from), values.end(), v);
        if (at != values.end()) {
            return int(at - values.begin());
        }
        values.push_back(v);
        return int(values.size() - 1);
    }
};

// TeX refuses a TFM file with a dimension of 16 design sizes or more in magnitude.
void check_dimension(int64_t fix, const std::string &what) {
    // A fix_word counts units of 2^-20, so 16 design sizes are 2^24; exactly -2^24 still passes,
    // +2^24 does not.
    if (fix < -(int64_t(1) << 24) || fix >= (int64_t(1) << 24)) {
        format_error("! " + what + " of the virtual font too large for tfm file");
    }
}

struct char_indexes {
    int width = 0, height = 0, depth = 0, italic = 0;
};

struct tables {
    int bc = 1, ec = 0;  // an empty font has bc = ec + 1
    std::array<char_indexes, 256> index{};
    value_table widths, heights, depths, italics;
};

// A merged table is in ascending order. A table that fills its limit without merging is put
// in that order too: read back from the file, its values fill the limit again, and must give
// the same table whether they were merged the first time or not.
void sort_full_table(std::vector<int64_t> &values, std::vector<int> &moved, int limit) {
    // Entry 0 is left out of both the test and the sort, because index 0 must go on meaning zero.
    if (values.size() != size_t(limit) || std::is_sorted(values.begin() + 1, values.end())) {
        return;
    }
    std::vector<int> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = int(i);
    }
    // With limit 4, the values 0, 5, 3, -2 give the order 0, 3, 2, 1. The table becomes 0, -2, 3,
    // 5, and position sends old index 1 to 3 and old index 3 to 1.
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](int a, int b) { return values[size_t(a)] < values[size_t(b)]; });
    std::vector<int> position(values.size());
    std::vector<int64_t> sorted(values.size());
    for (size_t i = 0; i < order.size(); ++i) {
        position[size_t(order[i])] = int(i);
        sorted[i] = values[size_t(order[i])];
    }
    values = sorted;
    // The entries of moved point into the table as it was before sorting, so they must follow
    // their values to the new places.
    for (int &m : moved) {
        m = position[size_t(m)];
    }
}

// Fills one limited table and its indexes, merging values until it fits `limit` entries.
template <typename Value, typename Index>
void limited_table(const virtual_font &font, tables &t, value_table &table, int limit, Value value,
                   Index index, const char *what) {
    for (int c = t.bc; c <= t.ec; ++c) {
        if (const std::optional<vf_char> &ch = font.chars[size_t(c)]) {
            check_dimension(value(*ch), what);
            index(t.index[size_t(c)]) = table.index_of(value(*ch));
        }
    }
    // The first pass stored indexes into the unmerged table. Merging has to wait until the values
    // of the whole font are in, and the second pass then translates each index through moved.
    std::vector<int> moved = remap_dims(table.values, limit);
    sort_full_table(table.values, moved, limit);
    for (int c = t.bc; c <= t.ec; ++c) {
        if (font.chars[size_t(c)]) {
            int &i = index(t.index[size_t(c)]);
            i = moved[size_t(i)];
        }
    }
}

tables build_tables(const virtual_font &font) {
    tables t;
    // Going down, bc ends on the lowest code present, while max keeps the highest: a font with
    // codes 65 and 70 gets bc 65 and ec 70.
    for (int c = 255; c >= 0; --c) {
        if (font.chars[size_t(c)]) {
            t.bc = c;
            t.ec = std::max(t.ec, c);
        }
    }
    t.widths.search_from = 1;
    for (int c = t.bc; c <= t.ec; ++c) {
        if (const std::optional<vf_char> &ch = font.chars[size_t(c)]) {
            check_dimension(ch->width, "width");
            t.index[size_t(c)].width = t.widths.index_of(ch->width);
        }
    }
    // The width index has eight bits and entry 0 is taken, which leaves 255 distinct widths;
    // unlike the other tables, this one is not merged.
    if (t.widths.values.size() > 256) {
        format_error("! 256 chars with different widths in the virtual font");
    }
    // The limits match the index fields in char_info: four bits each for height and depth, six for
    // the italic correction.
    limited_table(
        font, t, t.heights, 16, [](const vf_char &ch) { return ch.height; },
        [](char_indexes &i) -> int & { return i.height; }, "height");
    limited_table(
        font, t, t.depths, 16, [](const vf_char &ch) { return ch.depth; },
        [](char_indexes &i) -> int & { return i.depth; }, "depth");
    limited_table(
        font, t, t.italics, 64, [](const vf_char &ch) { return ch.italic; },
        [](char_indexes &i) -> int & { return i.italic; }, "italic correction");
    return t;
}

// The tag and remainder of a character: its lig/kern program, the next larger character, or
// its extensible recipe (a character has at most one of them).
uint32_t char_info(const char_indexes &i, const vf_char &ch, int start, int recipe) {
    // From the top: 8 bits of width index, 4 of height, 4 of depth, 6 of italic, 2 of tag, 8 of
    // remainder. Indexes 1, 2, 0 and 3 give 0x01200C00.
    uint32_t info = uint32_t(i.width) << 24 | uint32_t(i.height) << 20 | uint32_t(i.depth) << 16 |
                    uint32_t(i.italic) << 10;
    if (start >= 0) {
        return info | uint32_t(lig_tag) << 8 | uint32_t(start);
    }
    if (ch.next_larger >= 0) {
        return info | uint32_t(list_tag) << 8 | uint32_t(ch.next_larger);
    }
    if (ch.varchar) {
        return info | uint32_t(extensible_tag) << 8 | uint32_t(recipe);
    }
    return info;
}

uint32_t recipe_word(const extensible_recipe &r) {
    return uint32_t(r.top) << 24 | uint32_t(r.mid) << 16 | uint32_t(r.bot) << 8 | uint32_t(r.rep);
}

void append(std::vector<uint32_t> &words, const value_table &t) {
    for (int64_t v : t.values) {
        words.push_back(uint32_t(int32_t(v)));
    }
}

void check_params(const virtual_font &font, const ligkern_program &program) {
    // Starts at index 1 because the slant in parameter 1 is a pure number and not a dimension; the
    // message counts parameters from 1.
    for (size_t i = 1; i < font.params.size(); ++i) {
        check_dimension(font.params[i], "parameter " + std::to_string(i + 1));
    }
    for (int32_t k : program.kerns) {
        check_dimension(k, "kern");
    }
}

}  // namespace

uint32_t virtual_font_checksum(const virtual_font &font) {
    // Both sums depend on the order of the characters and wrap modulo 2^32. Code 65 with width 4
    // and code 66 with width 1 give s1 = 8 ^ 1 = 9 and s2 = 3 * 65 + 66 = 261, so the result is 18
    // ^ 261 = 279.
    uint32_t s1 = 0, s2 = 0;
    for (size_t c = 0; c < 256; ++c) {
        if (font.chars[c]) {
            s1 = ((s1 << 1) | (s1 >> 31)) ^ uint32_t(font.chars[c]->width);
            s2 = 3 * s2 + uint32_t(c);
        }
    }
    return (s1 << 1) ^ s2;
}

std::vector<uint32_t> virtual_font_tfm(const virtual_font &font) {
    tables t = build_tables(font);
    ligkern_program program = build_ligkern_program(font.ligtable, font.boundary_char);
    check_params(font, program);
    std::vector<uint32_t> recipes;
    // Characters without a recipe keep 0 here; char_info reads the number only when varchar is
    // set.
    std::array<int, 256> recipe_of{};
    for (int c = t.bc; c <= t.ec; ++c) {
        const std::optional<vf_char> &ch = font.chars[size_t(c)];
        if (ch && ch->varchar) {
            recipe_of[size_t(c)] = int(recipes.size());
            recipes.push_back(recipe_word(*ch->varchar));
        }
    }
    const int lh = header_words + int(font.extra_header.size());
    const int np = int(font.params.size());
    int chars = t.ec - t.bc + 1;
    int nw = int(t.widths.values.size()), nh = int(t.heights.values.size());
    int nd = int(t.depths.values.size()), ni = int(t.italics.values.size());
    int nl = int(program.instructions.size()), nk = int(program.kerns.size());
    int ne = int(recipes.size());
    // The leading 6 words hold the twelve 16-bit counts. For an empty font chars is 0 - 1 + 1 = 0.
    int lf = 6 + lh + chars + nw + nh + nd + ni + nl + nk + ne + np;
    // A recipe number has eight bits in char_info, so this test has to come before the info words
    // are packed.
    if (lf > 32767 || ne > 256) {
        format_error("! the virtual font's tfm file would be too long");
    }
    int counts[12] = {lf, lh, t.bc, t.ec, nw, nh, nd, ni, nl, nk, ne, np};
    // Words 0 to 5 take the counts and 6 to 22 the fixed header, so extra_header follows from word
    // 23.
    std::vector<uint32_t> words(6 + header_words, 0);
    for (size_t i = 0; i < 12; i += 2) {
        words[i / 2] = uint32_t(counts[i]) << 16 | uint32_t(counts[i + 1]);
    }
    words[6] = font.checksum.value_or(virtual_font_checksum(font));
    words[7] = uint32_t(font.design_size);
    // Ten words are 40 bytes, a length byte and 39 characters; the family's five words are 20
    // bytes, divided the same way.
    pack_bcpl(words, 8, 10, font.coding_scheme, 39);
    pack_bcpl(words, 18, 5, font.family, 19);
    words.insert(words.end(), font.extra_header.begin(), font.extra_header.end());
    for (int c = t.bc; c <= t.ec; ++c) {
        const std::optional<vf_char> &ch = font.chars[size_t(c)];
        // A code missing between bc and ec still takes a word, because TeX finds a character by
        // its distance from bc. The zero word has width index 0, which marks the character as
        // absent.
        words.push_back(
            ch ? char_info(t.index[size_t(c)], *ch, program.start[size_t(c)], recipe_of[size_t(c)])
               : 0);
    }
    // Readers work out where each table starts from the counts, so this order must agree with that
    // of nw, nh, nd and ni.
    for (const value_table *table : {&t.widths, &t.heights, &t.depths, &t.italics}) {
        append(words, *table);
    }
    words.insert(words.end(), program.instructions.begin(), program.instructions.end());
    for (int32_t k : program.kerns) {
        words.push_back(uint32_t(k));
    }
    words.insert(words.end(), recipes.begin(), recipes.end());
    for (int32_t p : font.params) {
        words.push_back(uint32_t(p));
    }
    return words;
}

}  // namespace metrix
