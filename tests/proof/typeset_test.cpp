// Characters placed as a driver places them: a virtual font's packets with their moves, rules,
// pushes and font changes, local fonts at their own sizes, and lines set through the lig/kern
// program with the font's space.
#include "proof/typeset.h"

#include <gtest/gtest.h>

#include <vector>

#include "texfont/ligkern_program.h"

namespace metrix {
namespace {

constexpr int32_t unit = 1 << 20;  // one design size as a fix_word

// A raw font whose characters A to Z are each an eighth of the design size wide, with the
// lig/kern program `items`.
proof_font raw_font(const std::string &name, const std::vector<ligtable_item> &items = {}) {
    proof_font f;
    f.name = name;
    ligkern_program program = build_ligkern_program(items, -1);
    f.tfm.counts.bc = 'A';
    f.tfm.counts.ec = 'Z';
    f.tfm.widths = {0, unit / 8};
    f.tfm.heights = {0};
    f.tfm.depths = {0};
    for (int c = 'A'; c <= 'Z'; ++c) {
        tfm_char ch;
        ch.width_index = 1;
        if (program.start[size_t(c)] >= 0) {
            ch.tag = 1;
            ch.remainder = program.start[size_t(c)];
        }
        f.tfm.chars.push_back(ch);
    }
    f.tfm.ligkern = program.instructions;
    f.tfm.kerns = program.kerns;
    f.tfm.params = {0, unit / 4};  // slant, space
    return f;
}

TEST(typeset, a_packet_moves_rules_and_changes_fonts) {
    proof_fonts fonts;
    proof_font vf = raw_font("virtual");
    vf.vf = vf_file();
    vf.vf->fonts[0].at = uint32_t(unit);
    vf.vf->fonts[3].at =
        uint32_t(unit / 2);  // the same font at half the size  // the same font at half the size
    vf.vf->packets['A'].commands = {"push",          "right 1048576", "rule 524288 262144",
                                    "pop",           "set 66",        "font 3",
                                    "down -1048576", "set 67",        "special ignored"};
    vf.locals = {{0, 1}, {3, 1}};
    fonts.fonts().push_back(std::move(vf));
    fonts.fonts().push_back(raw_font("raw"));
    placement p;
    place_char(fonts, 0, 'A', 100, 200, 10, p);
    ASSERT_EQ(p.rules.size(), 1u);
    EXPECT_DOUBLE_EQ(p.rules[0].x, 110);  // right by the design size (10 pt) from the push
    EXPECT_DOUBLE_EQ(p.rules[0].y, 200);
    EXPECT_DOUBLE_EQ(p.rules[0].height, 5);
    EXPECT_DOUBLE_EQ(p.rules[0].width, 2.5);
    ASSERT_EQ(p.glyphs.size(), 2u);
    // B after the pop, at the packet's start, in font 0 at 10 pt.
    EXPECT_EQ(p.glyphs[0].font, 1);
    EXPECT_EQ(p.glyphs[0].code, 'B');
    EXPECT_DOUBLE_EQ(p.glyphs[0].x, 100);
    EXPECT_DOUBLE_EQ(p.glyphs[0].size, 10);
    // C after B's width (1.25 pt), 10 pt up, in font 3 at 5 pt.
    EXPECT_EQ(p.glyphs[1].code, 'C');
    EXPECT_DOUBLE_EQ(p.glyphs[1].x, 101.25);
    EXPECT_DOUBLE_EQ(p.glyphs[1].y, 210);
    EXPECT_DOUBLE_EQ(p.glyphs[1].size, 5);
}

TEST(typeset, a_character_without_a_packet_sets_nothing) {
    proof_fonts fonts;
    proof_font vf = raw_font("virtual");
    vf.vf = vf_file();
    fonts.fonts().push_back(std::move(vf));
    placement p;
    place_char(fonts, 0, 'A', 0, 0, 10, p);
    EXPECT_TRUE(p.glyphs.empty());
}

TEST(typeset, a_line_is_set_through_kerns_and_ligatures_with_the_space_between_words) {
    proof_fonts fonts;
    using item = ligtable_item;
    fonts.fonts().push_back(raw_font("raw", {{item::label, 'A'},
                                             {item::krn, 'V', 0, 0, -unit / 16},
                                             {item::lig, 'B', 0, 'Z'},
                                             {item::stop}}));
    placement p;
    std::vector<int> missing;
    std::vector<std::string> errors;
    double width = set_line(fonts, 0, "AV AB a", 0, 0, 10, p, missing, errors);
    std::vector<std::pair<int, double>> got;
    for (const placed_glyph &g : p.glyphs) {
        got.push_back({g.code, g.x});
    }
    // A, kern -0.625 pt, V; space 2.5 pt; the ligature Z for A B; space; a is missing.
    std::vector<std::pair<int, double>> wanted = {{'A', 0}, {'V', 0.625}, {'Z', 4.375}};
    EXPECT_EQ(got, wanted);
    EXPECT_DOUBLE_EQ(width, 8.125);
    EXPECT_EQ(missing, std::vector<int>{'a'});
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace metrix
