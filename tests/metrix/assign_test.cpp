/*
 * Builds small font models by hand, runs assign_codes on them and checks which output codes the
 * characters end up with. A test adds characters and parts, fills out_vector, calls assign_codes
 * once, then reads tex_code, tex_by_code, next_code and codes_of. All of this lives in globals of
 * metrix, so the model is cleared before each test, and vector and options must be set before the
 * call.
 */
#include "metrix/assign.h"

#include <gtest/gtest.h>

#include "metrix/encoding.h"
#include "metrix/model.h"
#include "writer_fixture.h"

namespace metrix_out_test {
namespace {

using metrix::adobe_char;
using metrix::codes_of;
using metrix::tex_by_code;

class AssignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clean_model();
        // the boundary pseudo-character is always the first record
        boundary_ = &add_char("||", -1, -1);
    }
    // Replaces the whole vector, so codes not listed have an empty name, and encode({}) names no
    // character at all. Codes must be valid indexes of names.
    void encode(std::initializer_list<std::pair<int, const char *>> names) {
        metrix::out_vector = metrix::encoding_vector{};
        metrix::out_vector.name = "Test";
        for (const auto &[code, name] : names) {
            metrix::out_vector.names[size_t(code)] = name;
        }
    }
    adobe_char *boundary_ = nullptr;
};

// Code 65 goes to A by name, 161 to exclamdown2 as its own free code. The three left over take
// 128, 129 and 130 in the order they were added, whether they have a raw code or only parts.
TEST_F(AssignTest, BuiltinVectorPlacesByNameThenOwnCodeThenFromCode128) {
    metrix::out_vector = metrix::builtin_encoding();
    adobe_char &a = add_char("A", 200, 600);              // named at 65 whatever its raw code
    adobe_char &own = add_char("exclamdown2", 161, 333);  // unnamed, own code free
    adobe_char &clash = add_char("florin", 65, 500);      // own code taken by A
    adobe_char &built = add_char("Abreve", -1, 600);      // composite, neither named nor raw
    add_part(built, "A", 0, 0);
    adobe_char &late = add_char("sterling", 65, 500);  // after florin in file order
    metrix::assign_codes();
    EXPECT_EQ(a.tex_code, 65);
    EXPECT_EQ(own.tex_code, 161);
    EXPECT_EQ(clash.tex_code, 128);
    EXPECT_EQ(built.tex_code, 129);
    EXPECT_EQ(late.tex_code, 130);
    EXPECT_EQ(tex_by_code[65], &a);
    EXPECT_EQ(tex_by_code[128], &clash);
}

TEST_F(AssignTest, CharacterAtSeveralCodesHasAnAscendingChain) {
    encode({{45, "hyphen"}, {127, "hyphen"}});
    adobe_char &hyphen = add_char("hyphen", 45, 333);
    metrix::assign_codes();
    EXPECT_EQ(hyphen.tex_code, 45);
    EXPECT_EQ(codes_of(hyphen), (std::vector<int>{45, 127}));
}

// With only_encoded the chain starts at the highest code, 127 then 45, and B stays without a code
// although its raw code 66 is free.
TEST_F(AssignTest, OnlyEncodedKeepsTheChainHighestFirstAndPlacesNothingElse) {
    encode({{45, "hyphen"}, {127, "hyphen"}});
    adobe_char &hyphen = add_char("hyphen", 45, 333);
    adobe_char &other = add_char("B", 66, 333);
    metrix::options.only_encoded = true;
    metrix::assign_codes();
    EXPECT_EQ(hyphen.tex_code, 127);
    EXPECT_EQ(codes_of(hyphen), (std::vector<int>{127, 45}));
    EXPECT_EQ(other.tex_code, -1);
    EXPECT_EQ(metrix::char_list.front(), &other);  // not reversed
}

TEST_F(AssignTest, WhenEveryCodeIsTakenTheRestGetNone) {
    for (int i = 0; i < 256; ++i) {
        add_char("g" + std::to_string(i), i, 500);
    }
    adobe_char &extra = add_char("extra", -1, 500);
    add_part(extra, "g1", 0, 0);
    // A second leftover checks that the search for a free code ends again after it has already
    // failed once.
    adobe_char &extra2 = add_char("extra2", -1, 500);
    add_part(extra2, "g2", 0, 0);
    encode({});
    metrix::assign_codes();
    EXPECT_EQ(extra.tex_code, -1);
    EXPECT_EQ(extra2.tex_code, -1);
    EXPECT_EQ(tex_by_code[128]->name, "g128");
}

TEST_F(AssignTest, FreeCodesBelow128AreFoundAfterWrappingAround) {
    for (int i = 128; i < 256; ++i) {
        add_char("g" + std::to_string(i), i, 500);
    }
    add_char("zero", 0, 500);
    adobe_char &extra = add_char("extra", -1, 500);
    // The part g200 has a code, which lets extra be placed although it is neither named nor raw.
    add_part(extra, "g200", 0, 0);
    encode({});  // 128 to 255 and 0 are taken: the cursor wraps round to code 1
    metrix::assign_codes();
    EXPECT_EQ(extra.tex_code, 1);
}

// Both named places of Aring are emptied, and so is the chain link at 200, because its part ring
// has no code.
TEST_F(AssignTest, CompositeWithAPartWithoutCodeLosesEveryCode) {
    encode({{65, "A"}, {197, "Aring"}, {200, "Aring"}});
    add_char("A", 65, 600);
    add_char("ring", -1, 300);  // no raw glyph, not encoded: never placed
    adobe_char &aring = add_char("Aring", -1, 600);
    add_part(aring, "A", 0, 0);
    add_part(aring, "ring", 100, 200);
    metrix::assign_codes();
    EXPECT_EQ(aring.tex_code, -1);
    EXPECT_EQ(tex_by_code[197], nullptr);
    EXPECT_EQ(tex_by_code[200], nullptr);
    EXPECT_EQ(metrix::next_code[200], -1);
}

TEST_F(AssignTest, CompositeWithAllPartsPlacedKeepsItsCode) {
    encode({{65, "A"}, {23, "ring"}, {197, "Aring"}});
    add_char("A", 65, 600);
    // The raw code 202 plays no role here: ring is named at 23, and that is enough for Aring to
    // stay at 197.
    add_char("ring", 202, 300);
    adobe_char &aring = add_char("Aring", -1, 600);
    add_part(aring, "A", 0, 0);
    add_part(aring, "ring", 100, 200);
    metrix::assign_codes();
    EXPECT_EQ(aring.tex_code, 197);
}

TEST_F(AssignTest, UnencodedCharacterWithoutRawCodeNeedsParts) {
    encode({});
    adobe_char &plain = add_char("orphan", -1, 500);
    adobe_char &composite = add_char("built", -1, 500);
    add_char("B", 66, 400);
    add_part(composite, "B", 0, 0);
    metrix::assign_codes();
    EXPECT_EQ(plain.tex_code, -1);
    EXPECT_EQ(composite.tex_code, 128);
}

TEST_F(AssignTest, ListIsReversedAndLookupFindsTheFirstCreated) {
    encode({});
    adobe_char &first = add_char("A", 65, 600);
    adobe_char &second = add_char("A", 66, 700);
    // New characters go to the front of the list, so before the reversal the lookup meets the
    // later A first.
    EXPECT_EQ(metrix::lookup_char("A"), &second);
    metrix::assign_codes();
    EXPECT_EQ(metrix::char_list.front(), boundary_);
    EXPECT_EQ(metrix::char_list.back(), &second);
    EXPECT_EQ(metrix::lookup_char("A"), &first);
}

TEST_F(AssignTest, BoundaryCodeSharedWithAChainLeavesTheChainIntact) {
    encode({{45, "hyphen"}, {127, "hyphen"}});
    adobe_char &hyphen = add_char("hyphen", 45, 333);
    // Code 127 belongs to the boundary and to the chain of hyphen at once; the chain must still
    // run from 45 to 127.
    metrix::boundary_char = 127;
    boundary_->tex_code = 127;
    metrix::assign_codes();
    EXPECT_EQ(hyphen.tex_code, 45);
    EXPECT_EQ(codes_of(hyphen), (std::vector<int>{45, 127}));
    EXPECT_EQ(boundary_->tex_code, 127);
}

TEST_F(AssignTest, BoundaryCodeOfItsOwnIsKept) {
    encode({{65, "A"}});
    add_char("A", 65, 600);
    boundary_->tex_code = 200;
    metrix::assign_codes();
    EXPECT_EQ(codes_of(*boundary_), (std::vector<int>{200}));
    // The boundary keeps 200 in its own record only, without an entry in the table.
    EXPECT_EQ(tex_by_code[200], nullptr);
}

}  // namespace
}  // namespace metrix_out_test
