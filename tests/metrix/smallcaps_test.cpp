/*
 * Checks how lowercase codes are paired with capitals for a small caps font, and how germandbls is
 * rebuilt from two S. The fixture tests add characters, run assign_codes and then make_smallcaps,
 * and read the result from the global tables smallcap_upper and smallcap_lower, which are indexed
 * by code. The model and the output vector are global too, so SetUp renews both before each test.
 * The fatal case runs in a child process, because it ends the process.
 */
#include "metrix/smallcaps.h"

#include <gtest/gtest.h>

#include "metrix/assign.h"
#include "metrix/model.h"
#include "writer_fixture.h"

namespace metrix_out_test {
namespace {

using metrix::adobe_char;
using metrix::smallcap_lower;
using metrix::smallcap_upper;

class SmallCapsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clean_model();
        add_char("||", -1, -1);
        // Without this, names placed by one test would still hold codes in the next.
        metrix::out_vector = metrix::encoding_vector{};
    }
    // Only records the name in the output vector, so it has to come before assign_codes. The code
    // must be a valid index of names.
    void place(adobe_char &ch, int code) { metrix::out_vector.names[size_t(code)] = ch.name; }
};

TEST_F(SmallCapsTest, LowercaseCodesShowTheirCapitals) {
    adobe_char &upper = add_char("A", 65, 600);
    adobe_char &lower = add_char("a", 97, 500);
    adobe_char &uacute = add_char("Aacute", 193, 600);
    adobe_char &lacute = add_char("aacute", 225, 500);
    place(lower, 97);
    // One character at two codes: the table must be filled for both 97 and 200.
    place(lower, 200);
    metrix::assign_codes();
    metrix::make_smallcaps();
    EXPECT_EQ(smallcap_upper[97], &upper);
    EXPECT_EQ(smallcap_upper[200], &upper);
    EXPECT_EQ(smallcap_lower[65], &lower);
    EXPECT_EQ(smallcap_upper[225], &uacute);
    EXPECT_EQ(smallcap_lower[193], &lacute);
    // Each table is filled in one direction only: a capital's code has no upper entry and a
    // lowercase code no lower one.
    EXPECT_EQ(smallcap_upper[65], nullptr);
    EXPECT_EQ(smallcap_lower[97], nullptr);
}

TEST_F(SmallCapsTest, LaterCapitalWinsWhenTwoLowerToTheSameName) {
    add_char("AB", 1, 600);
    adobe_char &later = add_char("Ab", 2, 600);
    add_char("ab", 3, 500);
    metrix::assign_codes();
    metrix::make_smallcaps();
    EXPECT_EQ(smallcap_upper[3], &later);
}

TEST_F(SmallCapsTest, SharpSBecomesTwoCapitalS) {
    adobe_char &s = add_char("S", 83, 556, 40, -15, 510, 718);
    s.kerns.push_front(metrix::kern_entry{"T", -30});
    adobe_char &g = add_char("germandbls", 251, 611, 60, -10, 580, 730);
    metrix::assign_codes();
    metrix::make_smallcaps();
    EXPECT_EQ(smallcap_upper[251], &g);
    EXPECT_EQ(g.adobe_code, -1);
    // Twice the width of S, 2 * 556. The second S starts at 556, which also moves the right edge
    // to 1066, while the vertical extent stays that of one S.
    EXPECT_EQ(g.width, 1112);
    EXPECT_EQ(g.llx, 40);
    EXPECT_EQ(g.lly, -15);
    EXPECT_EQ(g.urx, 510 + 556);
    EXPECT_EQ(g.ury, 718);
    ASSERT_EQ(g.kerns.size(), 1u);
    EXPECT_EQ(g.kerns.front().successor, "T");
    ASSERT_EQ(g.parts.size(), 2u);
    EXPECT_EQ(g.parts[0].name, "S");
    EXPECT_EQ(g.parts[0].dx, 0);
    EXPECT_EQ(g.parts[1].name, "S");
    EXPECT_EQ(g.parts[1].dx, 556);
    EXPECT_EQ(g.parts[1].dy, 0);
}

TEST_F(SmallCapsTest, SharpSWithoutSStaysAsItWas) {
    adobe_char &g = add_char("germandbls", 251, 611, 60, -10, 580, 730);
    metrix::assign_codes();
    metrix::make_smallcaps();
    EXPECT_EQ(smallcap_upper[251], nullptr);
    EXPECT_EQ(g.adobe_code, 251);
    EXPECT_EQ(g.width, 611);
    EXPECT_TRUE(g.parts.empty());
}

TEST_F(SmallCapsTest, DotlessLettersShowTheirCapitals) {
    adobe_char &capital_i = add_char("I", 73, 300);
    add_char("dotlessi", 245, 250);
    add_char("dotlessj", 246, 250);  // no J in the font
    metrix::assign_codes();
    metrix::make_smallcaps();
    EXPECT_EQ(smallcap_upper[245], &capital_i);
    EXPECT_EQ(smallcap_upper[246], nullptr);
}

TEST_F(SmallCapsTest, SharpSTooWideIsFatal) {
    child_result r = run_in_child([] {
        clean_model();
        // Doubled, this width is 3000000000, more than a 32-bit int holds.
        add_char("S", 83, 1500000000, 0, 0, 10, 10);
        add_char("germandbls", 251, 611);
        metrix::assign_codes();
        metrix::make_smallcaps();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! germandbls small capital out of range\n");
}

TEST(AsciiLowercase, TurnsOnlyAsciiCapitals) {
    EXPECT_EQ(metrix::ascii_lowercase("Aacute"), "aacute");
    EXPECT_EQ(metrix::ascii_lowercase("AE"), "ae");
    // The byte 0xC4 lies outside ASCII and must pass unchanged.
    EXPECT_EQ(metrix::ascii_lowercase("X\xc4Z9_"), "x\xc4z9_");
    std::string long_name(300, 'Q');
    EXPECT_EQ(metrix::ascii_lowercase(long_name), std::string(300, 'q'));
}

}  // namespace
}  // namespace metrix_out_test
