// Ligature cycles of a LIGTABLE: every operation that keeps both characters known can loop,
// the others read on and cannot; the first instruction for a pair decides.
#include "texfont/ligature_cycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.h"

namespace metrix {
namespace {

using items = std::vector<ligtable_item>;

// The braces fill ligtable_item in its member order: the kind, then the code of the character
// whose program starts here.
ligtable_item label(int code) {
    return {ligtable_item::label, code};
}
ligtable_item boundary() {
    return {ligtable_item::boundary_label};
}
ligtable_item stop() {
    return {ligtable_item::stop};
}
// Takes the operation first, while the braces want the neighbour's code before the operation and
// the inserted character last. Swapping two of these ints would still compile.
ligtable_item lig(int op, int next, int target) {
    return {ligtable_item::lig, next, op, target};
}
// The two zeros fill op and target, which a kern leaves unused, so that -1000 lands in the amount.
// The cases vary only the character a kern is for.
ligtable_item krn(int next) {
    return {ligtable_item::krn, next, 0, 0, -1000};
}
// Works on its own copy of the item, so it can wrap any of the makers above. The count says how
// many of the following instructions are passed over.
ligtable_item skipping(ligtable_item item, int instructions) {
    item.skip = instructions;
    return item;
}

// TeX's op_bytes: =: 0, =:| 1, |=: 2, |=:| 3, =:|> 5, |=:> 6, |=:|> 7, |=:|>> 11.
struct cycle_case {
    std::string what;
    items table;
    // The pair that comes back, which need not be the pair where the search began; nullopt when no
    // pair does.
    std::optional<ligature_pair> cycle;
};

class LigatureCycle : public ::testing::TestWithParam<cycle_case> {};

TEST_P(LigatureCycle, IsFoundAtThePairWhereItCloses) {
    EXPECT_EQ(find_ligature_cycle(GetParam().table), GetParam().cycle);
}

constexpr int A = 'A', B = 'B', C = 'C';
const ligature_pair left_of_A{ligature_pair::left_boundary, A};

// In the two-step case, A B becomes B B as =:| replaces the left character, and B's own =:| then
// gives A B again. In reached_from_another_pair, A B becomes C B, which |=: keeps as C B, so C B
// is expected and not A B. Operation 7 puts an A between A and B and moves on by one, so the new A
// meets B. With a skip of 1 the ligature after the kern is never read, and the later kern for B
// decides.
INSTANTIATE_TEST_SUITE_P(
    Tables, LigatureCycle,
    ::testing::Values(
        cycle_case{"none_in_an_empty_table", {}, std::nullopt},
        cycle_case{"two_steps_through_the_left_character",
                   {label(A), lig(1, B, B), stop(), label(B), lig(1, B, A), stop()},
                   ligature_pair{A, B}},
        cycle_case{
            "one_step_that_keeps_the_pair", {label(A), lig(2, B, B), stop()}, ligature_pair{A, B}},
        cycle_case{"an_insertion_that_keeps_the_left",
                   {label(A), lig(3, B, B), stop()},
                   ligature_pair{A, B}},
        cycle_case{
            "an_insertion_passed_over", {label(A), lig(7, B, A), stop()}, ligature_pair{A, B}},
        cycle_case{"reached_from_another_pair",
                   {label(A), lig(1, B, C), stop(), label(C), lig(2, B, B), stop()},
                   ligature_pair{C, B}},
        cycle_case{"none_when_each_step_reads_on",
                   {label(A), lig(0, B, A), lig(5, C, A), lig(6, A, B), lig(11, B, A), stop()},
                   std::nullopt},
        cycle_case{"none_when_a_chain_ends",
                   {label(A), lig(1, B, C), stop(), label(C), lig(1, B, B), stop()},
                   std::nullopt},
        cycle_case{
            "none_when_a_kern_comes_first", {label(A), krn(B), lig(2, B, B), stop()}, std::nullopt},
        cycle_case{"the_first_of_two_labels_decides",
                   {label(A), krn(B), stop(), label(A), lig(2, B, B), stop()},
                   std::nullopt},
        cycle_case{
            "shared_by_labels", {label(C), label(A), lig(2, B, B), stop()}, ligature_pair{A, B}},
        cycle_case{"a_label_without_instructions_labels_nothing",
                   {label(A), stop(), lig(2, B, B), stop()},
                   std::nullopt},
        cycle_case{"from_a_label_inside_a_program",
                   {label(A), krn(B), label(B), lig(2, B, B), stop()},
                   ligature_pair{B, B}},
        cycle_case{"none_when_a_skip_passes_over_the_ligature",
                   {label(A), skipping(krn(C), 1), lig(2, B, B), krn(B), stop()},
                   std::nullopt},
        cycle_case{"after_a_skip_over_a_kern",
                   {label(A), skipping(krn(C), 1), krn(B), lig(2, B, B), stop()},
                   ligature_pair{A, B}},
        cycle_case{"none_when_a_stop_ends_a_skipping_instruction",
                   {label(A), skipping(krn(C), 1), stop(), lig(2, B, B), lig(2, B, B), stop()},
                   std::nullopt},
        cycle_case{"of_the_left_boundary", {boundary(), lig(2, A, A), stop()}, left_of_A},
        cycle_case{"none_when_the_left_boundary_is_replaced",
                   {boundary(), lig(1, A, B), stop()},
                   std::nullopt}),
    test_support::case_name{});

// The overload for a whole font must give the same answer as the table alone; this is the two-step
// table of the first cyclic case.
TEST(LigatureCycle, OfAVirtualFontIsThatOfItsLigtable) {
    virtual_font font;
    font.ligtable = {label(A), lig(1, B, B), stop(), label(B), lig(1, B, A), stop()};
    EXPECT_EQ(find_ligature_cycle(font), (ligature_pair{A, B}));
}

}  // namespace
}  // namespace metrix
