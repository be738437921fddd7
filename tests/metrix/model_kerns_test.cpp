// Kern pairs as the model keeps them: glyph names that outlive the model's reset, lists that
// stay newest first as they grow and shrink, and the name index over many characters.
#include "metrix/model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "metrix_in_helpers.h"
#include "resource_limits.h"

namespace {

using namespace metrix;
using metrix_in_test::child_result;
using metrix_in_test::run_in_child;

// Writes each pair as name:amount and a blank, front to back, so that one string comparison checks
// order, names and amounts together. An empty list gives an empty string.
std::string successors(const kern_list &kerns) {
    std::string text;
    for (const kern_entry &k : kerns)
        text += k.successor + ":" + std::to_string(k.amount) + " ";
    return text;
}

TEST(GlyphName, HoldsItsTextAndComparesByText) {
    std::string text = "quotedblleft";
    glyph_name a = text;
    text = "changed";  // the name keeps a copy
    glyph_name b = std::string_view("quotedblleft");
    EXPECT_EQ(a.view(), "quotedblleft");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "quotedblleft");
    EXPECT_FALSE(a == "quotedbl");
    // A longer name with the same beginning must differ, so the comparison has to take in the
    // length as well.
    EXPECT_FALSE(a == glyph_name("quotedblleftx"));
    EXPECT_EQ(a + "!", "quotedblleft!");
    EXPECT_EQ(glyph_name().view(), "");
    // The 300 characters exceed what a length held in one byte could count: it would wrap to 44
    // and cut the name.
    EXPECT_EQ(glyph_name(std::string(300, 'g')).view(), std::string(300, 'g'));
}

TEST(GlyphName, SurvivesTheModelsReset) {
    reset_model();
    adobe_char *c = new_char();
    name_char(*c, "A");
    c->kerns.push_front(kern_entry{"V", -80});
    // The name is copied out of the list before the reset, and c is not used again afterwards.
    glyph_name kept = c->kerns.front().successor;
    reset_model();
    EXPECT_EQ(kept.view(), "V");
}

TEST(KernList, StaysNewestFirstThroughGrowthRemovalAndCopy) {
    kern_list kerns;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // Every third pair, from i = 0 to i = 39, shares the name "zero", which makes 14 pairs to
        // remove and 26 to keep. Since push_front puts the newest pair first, the expected text
        // grows at its front too and ends up starting with "n38:38 n37:37 n35:35 ".
        kerns.push_front(kern_entry{i % 3 == 0 ? "zero" : "n" + std::to_string(i), i});
        expected =
            (i % 3 == 0 ? "" : "n" + std::to_string(i) + ":" + std::to_string(i) + " ") + expected;
    }
    ASSERT_EQ(kerns.size(), 40u);
    EXPECT_EQ(kerns.front().amount, 39);
    kern_list copy = kerns;
    // The front pair, amount 39, is itself a "zero", so the removal has to cope with the head of
    // the list as well as with pairs inside it.
    kerns.remove_if([](const kern_entry &k) { return k.successor == "zero"; });
    EXPECT_EQ(successors(kerns), expected);
    EXPECT_EQ(copy.size(), 40u);  // a copy has pairs of its own
    kerns.clear();
    EXPECT_TRUE(kerns.empty());
    EXPECT_EQ(successors(kerns), "");
}

// Lists cut from the block StartKernPairs reserves: pairs that come together grow their list
// in place, interleaved ones move theirs, a copy is a list of its own, and pairs beyond the
// block still land.
TEST(KernList, ListsFromTheReservedBlockKeepTheirPairs) {
    reset_model();
    reserve_kern_pairs(10);
    kern_list a, b;
    for (int i = 0; i < 6; ++i)
        a.push_front(kern_entry{"a" + std::to_string(i), i});
    for (int i = 0; i < 12; ++i) {
        b.push_front(kern_entry{"b" + std::to_string(i), i});
        if (i % 3 == 0)
            a.push_front(kern_entry{"x" + std::to_string(i), -i});
    }
    kern_list copy = a;
    copy.push_front(kern_entry{"copy", 1});
    a.push_front(kern_entry{"last", 2});
    EXPECT_EQ(successors(a), "last:2 x9:-9 x6:-6 x3:-3 x0:0 a5:5 a4:4 a3:3 a2:2 a1:1 a0:0 ");
    EXPECT_EQ(successors(copy), "copy:1 x9:-9 x6:-6 x3:-3 x0:0 a5:5 a4:4 a3:3 a2:2 a1:1 a0:0 ");
    EXPECT_EQ(successors(b), "b11:11 b10:10 b9:9 b8:8 b7:7 b6:6 b5:5 b4:4 b3:3 b2:2 b1:1 b0:0 ");
    reset_model();
}

TEST(NameIndex, FindsEachOfManyCharactersAndTheNewestOfEqualNames) {
    reset_model();
    for (int i = 0; i < 5000; ++i)
        name_char(*new_char(), "g" + std::to_string(i));
    // Looked up while only one g17 exists, so this pointer surely means the first-created one. The
    // character added next also checks that a lookup already made does not hide later names.
    adobe_char *older = lookup_char("g17");
    adobe_char *newer = new_char();
    name_char(*newer, "g17");
    // The step gives the eleven numbers 0, 499 and so on to 4990. None of them is 17, so the
    // doubled name does not disturb this loop.
    for (int i = 0; i < 5000; i += 499) {
        adobe_char *c = lookup_char("g" + std::to_string(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->name, "g" + std::to_string(i));
    }
    EXPECT_EQ(lookup_char("g17"), newer);
    EXPECT_EQ(lookup_char("g5000"), nullptr);
    EXPECT_EQ(lookup_char("g1"), lookup_char("g1"));  // a repeated lookup, as kern lines make
    reverse_char_list();  // now the first-created of equal names is found
    EXPECT_EQ(lookup_char("g17"), older);
    reset_model();
    EXPECT_EQ(lookup_char("g17"), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitized = true;  // its shadow memory takes the address space
#else
constexpr bool address_sanitized = false;
#endif

// Limits this process's address space to what it uses now and `more` bytes.
void limit_address_space(size_t more) {
    // The qualification is needed: without the namespace the call would find this very function
    // and recurse without end.
    test_support::limit_address_space(more);
}

TEST(NameIndex, ReversingAListOfDistinctNamesKeepsEveryLookup) {
    reset_model();
    for (int i = 0; i < 300; ++i)
        name_char(*new_char(), "n" + std::to_string(i));
    reverse_char_list();
    // New characters go to the front of the list, so before the reversal n299 stood here.
    // Afterwards name n<i> stands at index i, which lets the loop compare each lookup with the
    // exact element.
    EXPECT_EQ(char_list.front()->name, "n0");
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(lookup_char("n" + std::to_string(i)), char_list[size_t(i)]) << i;
    reset_model();
}

TEST(LastingMemory, ABlockGivenBackServesTheNextRequestOfItsSize) {
    void *first = lasting_allocate(256, 8);
    lasting_release(first, 256);
    // A smaller request must not be served from the released block, although it would fit there:
    // blocks are reused by size.
    EXPECT_NE(lasting_allocate(128, 8), first);
    EXPECT_EQ(lasting_allocate(256, 8), first);
    EXPECT_NE(lasting_allocate(256, 8), first);  // given out once only
}

TEST(LastingMemory, ALimitedAddressSpaceGetsBlocksOfTheSizeNeeded) {
    if (address_sanitized)
        GTEST_SKIP() << "the sanitizer's shadow memory takes the address space";
    if (!test_support::resource_limits)
        GTEST_SKIP() << test_support::no_resource_limits;
    // The limit applies to the whole process, so it is set in a child and cannot starve the tests
    // that follow.
    child_result r = run_in_child([] {
        lasting_allocate(size_t{64} << 20, 8);  // leaves the current block all but full
        // The 30 blocks of 1 MiB requested below fit into these 40 MiB only if the allocator does
        // not insist on a much larger block of its own.
        limit_address_space(size_t{40} << 20);
        // Writing the first byte turns a null or unmapped result into a crash, which the status
        // check then shows.
        for (int i = 0; i < 30; ++i)
            static_cast<char *>(lasting_allocate(size_t{1} << 20, 8))[0] = 'x';
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(LastingMemory, NoMemoryLeftIsReportedInTheConvertersStyle) {
    if (address_sanitized)
        GTEST_SKIP() << "the sanitizer's shadow memory takes the address space";
    if (!test_support::resource_limits)
        GTEST_SKIP() << test_support::no_resource_limits;
    child_result r = run_in_child([] {
        limit_address_space(size_t{8} << 20);
        // 128 MiB cannot fit into the 8 MiB left. Should the call return at all, run_child would
        // end the child with status 0 and the check for 1 would fail.
        lasting_allocate(size_t{128} << 20, 8);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! out of memory\n");
}

}  // namespace
