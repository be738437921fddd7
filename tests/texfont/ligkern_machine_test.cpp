// The lig/kern machine against small fonts whose programs are written as LIGTABLE items: every
// ligature operation, kerns, both boundaries, missing characters and a ligature circle.
#include "texfont/ligkern_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texfont/ligkern_program.h"

namespace metrix {
namespace {

using item = ligtable_item;

item label(char c) {
    return {item::label, c};
}
item boundary_label() {
    return {item::boundary_label};
}
item stop() {
    return {item::stop};
}
item lig(int op, int next, char target) {
    return {item::lig, next, op, target};
}
item krn(int next, int32_t amount) {
    return {item::krn, next, 0, 0, amount};
}

constexpr char bchar = 'z';  // the right boundary character, not a character of the font

// A font of the letters a to y (z is missing) with the program `items`.
tfm_file font_of(const std::vector<item> &items, int boundary) {
    ligkern_program program = build_ligkern_program(items, boundary);
    tfm_file tfm;
    tfm.counts.bc = 'a';
    tfm.counts.ec = 'z';
    for (int c = 'a'; c <= 'z'; ++c) {
        tfm_char ch;
        ch.width_index = c == 'z' ? 0 : 1;
        if (program.start[size_t(c)] >= 0) {
            ch.tag = 1;
            ch.remainder = program.start[size_t(c)];
        }
        tfm.chars.push_back(ch);
    }
    tfm.ligkern = program.instructions;
    tfm.kerns = program.kerns;
    return tfm;
}

// "ab[-5]c": glyphs as letters, kerns as their amounts in brackets.
std::string shown(const std::vector<set_item> &items) {
    std::string text;
    for (const set_item &i : items) {
        text += i.kind == set_item::glyph ? std::string(1, char(i.code))
                                          : "[" + std::to_string(i.amount) + "]";
    }
    return text;
}

std::vector<int> codes_of(const std::string &word) {
    return {word.begin(), word.end()};
}

struct machine_case {
    const char *name;
    std::vector<item> program;
    int boundary;
    const char *word;
    const char *set;
};

// In each program, L is the ligature character; its own program (a kern with b or with the
// following letter) shows which character is current after the operation.
const machine_case cases[] = {
    {"no_program", {}, -1, "abc", "abc"},
    {"kern", {label('a'), krn('b', -5), stop()}, -1, "abab", "a[-5]ba[-5]b"},
    {"kern_table_shared", {label('a'), label('c'), krn('b', 7), stop()}, -1, "cb", "c[7]b"},
    {"skip_to_second_instruction",
     {label('a'), krn('x', 1), krn('b', 2), stop()},
     -1,
     "ab",
     "a[2]b"},
    {"stop_ends_the_program",
     {label('a'), krn('x', 1), stop(), label('b'), krn('b', 3), stop()},
     -1,
     "abb",
     "ab[3]b"},
    // LIG: both replaced; the ligature meets what follows (f f i gives the ffi ligature).
    {"lig_chain",
     {label('f'), lig(0, 'i', 'g'), lig(0, 'f', 'h'), stop(), label('h'), lig(0, 'i', 'j'), stop()},
     -1,
     "ffi",
     "j"},
    {"lig_then_kern",
     {label('a'), lig(0, 'b', 'l'), stop(), label('l'), krn('c', 4), stop()},
     -1,
     "abc",
     "l[4]c"},
    // LIG/: the ligature replaces the current character, the next stays and meets it.
    {"lig_slash",
     {label('a'), lig(1, 'b', 'l'), stop(), label('l'), krn('b', 4), stop()},
     -1,
     "ab",
     "l[4]b"},
    // /LIG: the current character stays and meets the ligature in place of the next.
    {"slash_lig", {label('a'), lig(2, 'b', 'l'), krn('l', 6), stop()}, -1, "ab", "a[6]l"},
    {"slash_lig_then_input",
     {label('a'), lig(2, 'b', 'l'), stop(), label('l'), krn('c', 1), stop()},
     -1,
     "abc",
     "al[1]c"},
    // /LIG/: the ligature goes between; the current character meets it first.
    {"slash_lig_slash",
     {label('a'), lig(3, 'b', 'l'), krn('l', 6), stop(), label('l'), krn('b', 4), stop()},
     -1,
     "ab",
     "a[6]l[4]b"},
    // LIG/>: as LIG/, but the ligature is passed over: its kern with b is not made.
    {"lig_slash_pass",
     {label('a'), lig(5, 'b', 'l'), stop(), label('l'), krn('b', 4), stop()},
     -1,
     "ab",
     "lb"},
    {"lig_slash_pass_next_current",
     {label('a'), lig(5, 'b', 'l'), stop(), label('b'), krn('c', 2), stop()},
     -1,
     "abc",
     "lb[2]c"},
    // /LIG>: as /LIG, the current character passed over: the ligature meets what follows.
    {"slash_lig_pass",
     {label('a'), lig(6, 'b', 'l'), krn('l', 6), stop(), label('l'), krn('c', 3), stop()},
     -1,
     "abc",
     "al[3]c"},
    // /LIG/>: the ligature between, the current character passed: the ligature meets b.
    {"slash_lig_slash_pass",
     {label('a'), lig(7, 'b', 'l'), krn('l', 6), stop(), label('l'), krn('b', 4), stop()},
     -1,
     "ab",
     "al[4]b"},
    // /LIG/>>: both passed: b is current and meets c.
    {"slash_lig_slash_pass_two",
     {label('a'), lig(11, 'b', 'l'), stop(), label('l'), krn('b', 4), stop(), label('b'),
      krn('c', 2), stop()},
     -1,
     "abc",
     "alb[2]c"},
    // The right boundary character follows the last character of the word only.
    {"right_boundary_kern", {label('a'), krn(bchar, -9), stop()}, bchar, "aa", "aa[-9]"},
    {"right_boundary_lig", {label('a'), lig(0, bchar, 'l'), stop()}, bchar, "ba", "bl"},
    // /LIG consumes the boundary: the ligature is set and the boundary is not tried again.
    {"right_boundary_replaced",
     {label('a'), lig(2, bchar, 'l'), stop(), label('l'), krn(bchar, 5), stop()},
     bchar,
     "a",
     "al"},
    {"no_boundary_no_boundary_kern", {label('a'), krn(bchar, -9), stop()}, -1, "a", "a"},
    // The left boundary program runs before the first character.
    {"left_boundary_kern", {boundary_label(), krn('a', 8), stop()}, -1, "aa", "[8]aa"},
    {"left_boundary_lig", {boundary_label(), lig(0, 'a', 'l'), stop()}, -1, "ab", "lb"},
    {"left_boundary_slash_lig", {boundary_label(), lig(2, 'a', 'l'), stop()}, -1, "ab", "lb"},
    {"left_boundary_then_program",
     {boundary_label(), lig(3, 'a', 'l'), stop(), label('l'), krn('a', 2), stop()},
     -1,
     "a",
     "l[2]a"},
    // Both boundaries: a one-letter word between them.
    {"both_boundaries",
     {boundary_label(), krn('a', 1), stop(), label('a'), krn(bchar, 2), stop()},
     bchar,
     "a",
     "[1]a[2]"},
};

class machine : public ::testing::TestWithParam<machine_case> {};

TEST_P(machine, sets_the_word_as_tex_does) {
    const machine_case &c = GetParam();
    tfm_file tfm = font_of(c.program, c.boundary);
    ligkern_machine m(tfm);
    set_word_result r = m.set_word(codes_of(c.word));
    EXPECT_EQ(shown(r.items), c.set);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.missing.empty());
}

INSTANTIATE_TEST_SUITE_P(operations, machine, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(machine_missing, a_missing_character_splits_the_word_without_a_right_boundary) {
    tfm_file tfm = font_of(
        {boundary_label(), krn('a', 1), stop(), label('a'), krn(bchar, 2), krn('a', 3), stop()},
        bchar);
    set_word_result r = ligkern_machine(tfm).set_word(codes_of("aza"));
    // Before z: no right boundary; after it the left boundary again.
    EXPECT_EQ(shown(r.items), "[1]a[1]a[2]");
    EXPECT_EQ(r.missing, std::vector<int>{'z'});
}

TEST(machine_circle, a_font_with_a_ligature_circle_is_set_without_its_ligatures) {
    // a b gives a again (LIG/ keeps b): TeX would go round for ever.
    tfm_file tfm = font_of({label('a'), lig(1, 'b', 'a'), krn('c', 5), stop()}, -1);
    ligkern_machine m(tfm);
    const char *refusal =
        "the ligatures of O 141 followed by O 142 come back to that pair without end, and TeX "
        "would loop on them";
    EXPECT_EQ(m.refusal(), refusal);
    set_word_result r = m.set_word(codes_of("abac"));
    EXPECT_EQ(r.error, refusal);
    EXPECT_EQ(shown(r.items), "abac");
}

TEST(machine_circle, a_circle_through_two_ligatures_and_the_left_boundary) {
    tfm_file two =
        font_of({label('a'), lig(1, 'b', 'c'), stop(), label('c'), lig(1, 'b', 'a'), stop()}, -1);
    EXPECT_NE(ligkern_machine(two).refusal(), "");
    tfm_file boundary = font_of({boundary_label(), lig(2, 'a', 'a'), stop()}, -1);
    EXPECT_EQ(ligkern_machine(boundary).refusal(),
              "the ligatures of the left boundary followed by O 141 come back to that pair "
              "without end, and TeX would loop on them");
}

TEST(machine_ligtable, the_programs_of_a_tfm_file_come_back_as_written) {
    std::vector<item> items = {boundary_label(), krn('a', 8),       stop(), label('a'),
                               lig(3, 'b', 'l'), krn('c', -5),      stop(), label('f'),
                               lig(0, 'i', 'g'), lig(11, 'f', 'h'), stop()};
    std::vector<item> back = ligtable_of(font_of(items, bchar));
    ASSERT_EQ(back.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(back[i].kind, items[i].kind) << i;
        EXPECT_EQ(back[i].code, items[i].code) << i;
        EXPECT_EQ(back[i].op, items[i].op) << i;
        EXPECT_EQ(back[i].target, items[i].target) << i;
    }
}

}  // namespace
}  // namespace metrix
