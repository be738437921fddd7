/*
 * Checks how font metrics in thousandths of the design size become a TFM file, from single numbers
 * up to the whole file. The first tests call the conversion, checksum and table-merging functions
 * directly; the later ones fill the model, run build_tfm and then write_tfm, and read the bytes
 * back. The model and the options are globals of namespace metrix, so a test that uses them calls
 * clean_model before it sets anything. Fatal errors end the process, so those cases run in a child
 * whose exit status and error output are compared.
 */
#include "metrix/tfm.h"

#include <gtest/gtest.h>

#include <numeric>

#include "metrix/afm.h"
#include "metrix/model.h"
#include "skips.h"
#include "texfont/tfm_reader.h"
#include "writer_fixture.h"

namespace metrix_out_test {
namespace {

using metrix::adobe_char;
using metrix::read_tfm_bytes;
using metrix::tfm_char;
using metrix::tfm_file;

// ---- fix_word conversion ----------------------------------------------------------------------

struct fix_case {
    // Wider than the result, so that inputs whose fix_word doesn't fit 32 bits can be passed at
    // all.
    int64_t units;
    int32_t fix;
};

class FixWordTest : public ::testing::TestWithParam<fix_case> {};

TEST_P(FixWordTest, ConvertsUnitsToFixWord) {
    EXPECT_EQ(metrix::to_fix_word(GetParam().units), GetParam().fix);
}

// The results agree with whole thousands times 2^20 plus the remainder times 2^20, with 500 added
// before dividing by 1000. So 1 gives 1049076 / 1000 = 1049, and -250 gives -262143500 / 1000 =
// -262143, while -1000 has no remainder and stays exact.
INSTANTIATE_TEST_SUITE_P(Values, FixWordTest,
                         ::testing::Values(fix_case{1000, 1048576}, fix_case{1, 1049},
                                           fix_case{250, 262144}, fix_case{0, 0},
                                           fix_case{1200, 1258291},
                                           // negative fractions are truncated, not rounded
                                           fix_case{-1, -1048}, fix_case{-250, -262143},
                                           fix_case{-1000, -1048576}, fix_case{2047999, 2147482599},
                                           fix_case{-2048000, INT32_MIN}));

// 2048000 units are 2048 * 2^20 = 2^31, one more than an int32_t holds; 2047999 above still fits.
// On the negative side -2048000 is exactly INT32_MIN, so -2048001 is the first value refused.
TEST(FixWordRange, ValuesBeyond32BitsAreFatal) {
    for (int64_t units : {int64_t(2048000), int64_t(-2048001), int64_t(1) << 40}) {
        child_result r = run_in_child([&] {
            // Leaves no input line for the message to quote, so the error output is the message
            // alone.
            clean_model();
            metrix::to_fix_word(units);
        });
        EXPECT_EQ(r.status, 1) << units;
        EXPECT_EQ(r.err, "! font dimension too large for tfm file\n") << units;
    }
}

// ---- checksum ---------------------------------------------------------------------------------

struct checksum_char {
    std::string name;
    int code, width;
};

// The expected values follow two sums: s1 is rotated left by one and XORed with each width, s2 is
// tripled and each name byte added. At the end s1 is shifted left by one and XORed with s2. For
// "one A" that is (500 << 1) ^ 65 = 1000 ^ 65 = 937.
struct checksum_case {
    const char *what;
    std::vector<checksum_char> chars;
    uint32_t expected;
};

class ChecksumTest : public ::testing::TestWithParam<checksum_case> {};

TEST_P(ChecksumTest, MixesWidthsAndNames) {
    // tfm_checksum takes no arguments and reads the global model, so characters left by another
    // test would change the sum.
    clean_model();
    for (const checksum_char &c : GetParam().chars) {
        add_char(c.name, c.code, c.width);
    }
    EXPECT_EQ(metrix::tfm_checksum(), GetParam().expected) << GetParam().what;
}

// In the rotation case the names are empty, so s2 stays 0 and only the widths count: -2 is
// 0xFFFFFFFE, rotated 0xFFFFFFFD. The last step is a plain shift, which is why the top bit does go
// there.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ChecksumTest,
    ::testing::Values(checksum_case{"one A", {{"A", 65, 500}}, 937},
                      // code order, not creation order: s1 = rotl(500) ^ 600, s2 = 3 * 65 + 66
                      checksum_case{
                          "B before A", {{"B", 66, 600}, {"A", 65, 500}}, (432u << 1) ^ 261u},
                      // a rotation keeps the top bit that a shift would lose
                      checksum_case{"rotation", {{"", 1, -2}, {"", 2, 0}}, 0xFFFFFFFDu << 1},
                      // name bytes count as signed
                      checksum_case{"signed byte", {{"\xe9", 0, 0}}, 0xFFFFFFE9u},
                      checksum_case{"empty", {}, 0}));

// ---- min_cover and remap_dims -----------------------------------------------------------------

std::vector<int64_t> range_values(int64_t first, int64_t last) {
    // Both ends are included: 100 to 116 gives 17 values.
    std::vector<int64_t> v(size_t(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

// A group takes in values up to delta above its first one. The count includes the zero entry that
// a TFM table starts with, so 17 separate values count 18. next_delta is the smallest delta that
// would let some group take in one more value; with all values in one group, the distance runs
// from 100 to INT32_MAX.
struct cover_case {
    int64_t delta;
    int count;
    int64_t next_delta;
};

class MinCoverTest : public ::testing::TestWithParam<cover_case> {};

TEST_P(MinCoverTest, GroupsGreedily) {
    metrix::cover_result r = metrix::min_cover(range_values(100, 116), GetParam().delta);
    EXPECT_EQ(r.count, GetParam().count);
    EXPECT_EQ(r.next_delta, GetParam().next_delta);
}

// 100..116: each value alone, pairs, triples (the last group is 115, 116), one group
INSTANTIATE_TEST_SUITE_P(Depths100To116, MinCoverTest,
                         ::testing::Values(cover_case{0, 18, 1}, cover_case{1, 10, 2},
                                           cover_case{2, 7, 3},
                                           cover_case{16, 2, INT32_MAX - 100}));

TEST(MinCover, EmptyTableHasOnlyTheZeroEntry) {
    EXPECT_EQ(metrix::min_cover({}, 0).count, 1);
}

// 17 values and the zero entry make 18, two more than the limit. A delta of 1 is enough, and
// merging stops as soon as the table fits: 100 joins 101, 102 joins 103, and 104 to 116 keep
// entries of their own. The old index 5 (104) thus becomes 3, and 17 (116) becomes 15.
TEST(RemapDims, MergesTheClosestValuesFirst) {
    std::vector<int64_t> table{0};
    std::vector<int64_t> values = range_values(100, 116);
    table.insert(table.end(), values.begin(), values.end());
    std::vector<int> moved = metrix::remap_dims(table, 16);
    std::vector<int64_t> expected{0, 100, 102};
    for (int64_t v = 104; v <= 116; ++v) {
        expected.push_back(v);
    }
    EXPECT_EQ(table, expected);
    std::vector<int> expected_moved{0, 1, 1, 2, 2};
    for (int group = 3; group <= 15; ++group) {
        expected_moved.push_back(group);
    }
    EXPECT_EQ(moved, expected_moved);
}

TEST(RemapDims, FollowsEntriesThroughTheSort) {
    // The same values as above in another order: each old index must find its group.
    std::vector<int64_t> table{0, 116, 101, 100, 103, 102};
    for (int64_t v = 104; v <= 115; ++v) {
        table.push_back(v);
    }
    // remap_dims changes the table in place, so the old values are gone afterwards; the returned
    // vector, indexed by old position, is the only way from a character's old index to its new
    // one.
    std::vector<int> moved = metrix::remap_dims(table, 16);
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(moved[0], 0);
    EXPECT_EQ(moved[1], 15);  // 116
    EXPECT_EQ(moved[2], 1);   // 101 joins 100
    EXPECT_EQ(moved[3], 1);
    EXPECT_EQ(moved[4], 2);  // 103 joins 102
    EXPECT_EQ(moved[5], 2);
    EXPECT_EQ(moved[6], 3);  // 104
}

// The boundary case: zero and 15 values are exactly 16 entries, so nothing may merge and the
// returned map is the identity.
TEST(RemapDims, TableWithinTheLimitStaysAsItIs) {
    std::vector<int64_t> table{0};
    std::vector<int64_t> values = range_values(1, 15);
    table.insert(table.end(), values.begin(), values.end());
    std::vector<int64_t> before = table;
    std::vector<int> moved = metrix::remap_dims(table, 16);
    EXPECT_EQ(table, before);
    std::vector<int> same(16);
    std::iota(same.begin(), same.end(), 0);
    EXPECT_EQ(moved, same);
}

// Whatever the spread of the values, the result has exactly `limit` entries, keeps the order
// of the values and maps every old entry to a group whose value lies near its own.
TEST(RemapDims, AlwaysEndsWithExactlyLimitEntriesInOrder) {
    // The values rise by step and are then shifted by 0 to wobble. With wobble 0 they are evenly
    // spaced; with a wobble far above the step they come out in mixed order.
    struct shape {
        int count, limit;
        int64_t step, wobble;
    };
    for (shape s : {shape{17, 16, 7, 3}, shape{40, 16, 1, 0}, shape{255, 16, 13, 11},
                    shape{255, 64, 5, 9}, shape{65, 64, 1000, 999}, shape{200, 16, 1, 500}}) {
        std::vector<int64_t> table{0};
        for (int i = 1; i <= s.count; ++i) {
            // Fixed arithmetic in place of random numbers, so a failure repeats. For the first
            // shape i = 1 gives 7 + 7919 % 4 = 10. The + 1 keeps the divisor above zero when
            // wobble is 0.
            table.push_back(i * s.step + (i * 7919) % (s.wobble + 1));
        }
        // Entry 0 is left out of the sort, since it must stay the zero entry. The check below that
        // new indices never fall only makes sense if the old table is in order.
        std::sort(table.begin() + 1, table.end());
        table.erase(std::unique(table.begin() + 1, table.end()), table.end());
        std::vector<int64_t> old = table;
        std::vector<int> moved = metrix::remap_dims(table, s.limit);
        // Dropping repeated values can bring a table down to the limit. Then nothing has to be
        // merged and the size may be smaller than the limit.
        if (old.size() <= size_t(s.limit)) {
            continue;
        }
        ASSERT_EQ(table.size(), size_t(s.limit)) << s.count << "/" << s.limit;
        EXPECT_EQ(moved[0], 0);
        for (size_t i = 1; i < old.size(); ++i) {
            // A value other than entry 0 may never be mapped to 0, which is kept for the zero
            // entry.
            ASSERT_GE(moved[i], 1);
            ASSERT_LT(moved[i], s.limit);
            if (i > 1) {
                EXPECT_GE(moved[i], moved[i - 1]);
            }
        }
        // Starts at 2 because entry 0 isn't part of the sorted values.
        for (size_t k = 2; k < table.size(); ++k) {
            EXPECT_LT(table[k - 1], table[k]);
        }
    }
}

// ---- the whole file ---------------------------------------------------------------------------

class TfmFileTest : public ::testing::Test {
  protected:
    // Sets the values that the header and parameter checks rely on: a space of 250 is 262144 as a
    // fix_word, and an x-height of 450 is 471859.
    void SetUp() override {
        clean_model();
        metrix::font_name = "Example-Roman";
        metrix::coding_scheme = "AdobeStandardEncoding";
        metrix::font_space = 250;
        metrix::x_height = 450;
    }

    // Builds and writes the file, then reads it back strictly.
    tfm_file build_and_read() {
        // The stream must be set before write_tfm, and build_tfm must come first, as it computes
        // the tables that write_tfm puts out.
        metrix::options.tfm_file = out_.open_for_writing();
        metrix::build_tfm();
        metrix::write_tfm();
        std::string error;
        std::optional<tfm_file> f = read_tfm_bytes(to_bytes(out_.contents()), error);
        EXPECT_TRUE(f.has_value()) << error;
        return f.value_or(tfm_file{});
    }

    temp_file out_;
};

// The numbers after the code are the width and the bounding box: left, bottom, right, top. Depth
// is the bottom negated, or zero if the bottom lies above the baseline, as for asciitilde at 180.
// Italic correction is how far the right edge passes the width: 450 - 333 = 117 for f, none for A,
// whose 700 is within 722.
TEST_F(TfmFileTest, CharactersFrom32To126) {
    add_char("space", 32, 250);
    add_char("A", 65, 722, -10, 0, 700, 674);
    add_char("g", 103, 500, 20, -218, 470, 460);
    add_char("f", 102, 333, 20, 0, 450, 683);  // italic correction 117
    add_char("asciitilde", 126, 541, 40, 180, 500, 326);
    tfm_file f = build_and_read();
    EXPECT_EQ(f.counts.bc, 32);
    EXPECT_EQ(f.counts.ec, 126);
    EXPECT_EQ(f.chars.size(), 95u);
    // Checksum and design size take a word each, the coding scheme 10 words and the font name 5.
    EXPECT_EQ(f.counts.lh, 17);
    EXPECT_EQ(f.counts.nl + f.counts.nk + f.counts.ne, 0);
    EXPECT_EQ(f.counts.np, 6);
    // 10 points as a fix_word: 10 * 2^20.
    EXPECT_EQ(f.design_size(), 0x00A00000u);
    EXPECT_EQ(f.coding_scheme(), "AdobeStandardEncoding");
    EXPECT_EQ(f.font_id(), "Example-Roman");
    EXPECT_EQ(f.checksum(), metrix::tfm_checksum());
    EXPECT_EQ(f.chars[33 - 32].width_index, 0);  // an empty code inside the range
    const tfm_char &a = f.chars[65 - 32];
    EXPECT_EQ(f.widths[size_t(a.width_index)], 757072);  // 722 units
    EXPECT_EQ(f.heights[size_t(a.height_index)], metrix::to_fix_word(674));
    EXPECT_EQ(a.depth_index, 0);
    EXPECT_EQ(a.italic_index, 0);
    const tfm_char &g = f.chars[103 - 32];
    EXPECT_EQ(f.depths[size_t(g.depth_index)], metrix::to_fix_word(218));
    const tfm_char &ff = f.chars[102 - 32];
    EXPECT_EQ(f.italics[size_t(ff.italic_index)], metrix::to_fix_word(117));
    EXPECT_EQ(f.widths.size(), 6u);  // zero entry and five widths
}

// In a TFM, width index 0 means that the character doesn't exist, so a real character of width 0
// needs a second zero in the table. Depth has no such meaning for index 0, and there both
// characters share the one zero entry.
TEST_F(TfmFileTest, ZeroWidthGetsAnEntryOfItsOwnZeroDepthUsesEntryZero) {
    add_char("A", 65, 600, 0, 0, 600, 700);
    add_char("zerowidth", 66, 0, 0, 0, 0, 0);
    tfm_file f = build_and_read();
    EXPECT_EQ(f.chars[1].width_index, 2);
    EXPECT_EQ(f.widths, (std::vector<int32_t>{0, metrix::to_fix_word(600), 0}));
    EXPECT_EQ(f.chars[1].depth_index, 0);
    EXPECT_EQ(f.depths.size(), 1u);
}

// 15999 units are 15.999 design sizes, just under the TFM limit of 16. The right edge is given as
// 15999 + 15999 so that the italic correction, right edge minus width, is 15999 as well. Negative
// widths have the same limit.
TEST_F(TfmFileTest, DimensionsJustBelowSixteenAreKept) {
    add_char("wide", 65, 15999, 0, -15999, 15999 + 15999, 15999);
    add_char("left", 66, -15999);
    tfm_file f = build_and_read();
    const tfm_char &wide = f.chars[0];
    EXPECT_EQ(f.widths[size_t(wide.width_index)], metrix::to_fix_word(15999));
    EXPECT_EQ(f.heights[size_t(wide.height_index)], metrix::to_fix_word(15999));
    EXPECT_EQ(f.depths[size_t(wide.depth_index)], metrix::to_fix_word(15999));
    EXPECT_EQ(f.italics[size_t(wide.italic_index)], metrix::to_fix_word(15999));
    EXPECT_EQ(f.widths[size_t(f.chars[1].width_index)], metrix::to_fix_word(-15999));
}

// The six parameters are slant, space, stretch, shrink, x-height and quad. Unscaled, stretch is
// 300 units, shrink 100 and the quad 1000. Fixed pitch sets stretch and shrink to 0. An efactor of
// 1.2 makes them 360, 120 and 1200 but leaves space and x-height as the model gives them. An
// italic angle of -12 gives tan 12° = 0.2125566, times 2^20 = 222882.
struct param_case {
    const char *what;
    float efactor, slant, italic;
    bool fixed;
    std::vector<int32_t> params;
};

class TfmParamTest : public TfmFileTest, public ::testing::WithParamInterface<param_case> {};

TEST_P(TfmParamTest, WritesSixParameters) {
    const param_case &p = GetParam();
    metrix::options.efactor = p.efactor;
    metrix::options.slant = p.slant;
    metrix::italic_angle = p.italic;
    metrix::fixed_pitch = p.fixed;
    add_char("A", 65, 600, 0, 0, 600, 700);
    EXPECT_EQ(build_and_read().params, p.params) << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TfmParamTest,
    ::testing::Values(
        param_case{"defaults", 1, 0, 0, false, {0, 262144, 314573, 104858, 471859, 1048576}},
        param_case{
            "italic -12", 1, 0, -12, false, {222882, 262144, 314573, 104858, 471859, 1048576}},
        param_case{"fixed pitch", 1, 0, 0, true, {0, 262144, 0, 0, 471859, 1048576}},
        param_case{"extended", 1.2f, 0, 0, false, {0, 262144, 377487, 125829, 471859, 1258291}},
        // -s .2: 0.2f as a double, times 2^20, plus 0.5, truncated
        param_case{
            "slanted", 1, 0.2f, 0, false, {209715, 262144, 314573, 104858, 471859, 1048576}}));

// The slant must still be readable after build_tfm alone; no stream is opened and nothing is
// written.
TEST_F(TfmFileTest, SlantValueIsKeptForTheVplFile) {
    metrix::italic_angle = -12;
    add_char("A", 65, 600);
    metrix::build_tfm();
    EXPECT_NEAR(metrix::slant_value, 0.2125566, 1e-7);
}

// Both strings are stored with a length byte in fields of fixed size: 40 bytes hold 39 characters
// of the coding scheme and 20 bytes hold 19 of the font name. The top byte of header word 2 is the
// coding scheme's length, which must be that of the cut text.
TEST_F(TfmFileTest, LongNamesAreCut) {
    metrix::coding_scheme = std::string(45, 'c');
    metrix::font_name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    add_char("A", 65, 600);
    tfm_file f = build_and_read();
    EXPECT_EQ(f.coding_scheme(), std::string(39, 'c'));
    EXPECT_EQ(f.font_id(), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(f.header[2] >> 24, 39u);
}

// A character has four bits for its depth index, so the table holds 16 entries including zero. The
// 17 depths 100 to 116 make 18, and two pairs merge as in the RemapDims tests; here the
// characters' own indices must follow.
TEST_F(TfmFileTest, SeventeenDepthsAreMergedToSixteen) {
    for (int i = 0; i < 17; ++i) {
        add_char("c" + std::to_string(i), i, 500, 0, -(100 + i), 500, 0);
    }
    tfm_file f = build_and_read();
    ASSERT_EQ(f.depths.size(), 16u);
    EXPECT_EQ(f.depths[1], metrix::to_fix_word(100));  // 100 and 101 merged
    EXPECT_EQ(f.chars[0].depth_index, 1);
    EXPECT_EQ(f.chars[1].depth_index, 1);
    EXPECT_EQ(f.chars[2].depth_index, 2);
    EXPECT_EQ(f.chars[3].depth_index, 2);
    EXPECT_EQ(f.chars[16].depth_index, 15);
    EXPECT_EQ(f.depths[15], metrix::to_fix_word(116));
}

// Both codes point to one glyph, so its index must be mapped once per glyph, not once per code. A
// second mapping would take the new index 15 for an old one and turn it into 13, the entry of
// depth 114.
TEST_F(TfmFileTest, GlyphAtTwoCodesIsMergedOnce) {
    for (int i = 0; i < 17; ++i) {
        add_char("c" + std::to_string(i), i, 500, 0, -(100 + i), 500, 0);
    }
    metrix::adobe_by_code[200] = metrix::adobe_by_code[16];  // depth 116, also at code 200
    tfm_file f = build_and_read();
    ASSERT_EQ(f.depths.size(), 16u);
    EXPECT_EQ(f.chars[16].depth_index, 15);
    EXPECT_EQ(f.chars[200].depth_index, 15);
    EXPECT_EQ(f.depths[15], metrix::to_fix_word(116));
}

// 15 depths and the zero entry just fill the table, so every depth must come back exactly.
TEST_F(TfmFileTest, SixteenDepthsStay) {
    for (int i = 0; i < 15; ++i) {
        add_char("c" + std::to_string(i), i, 500, 0, -(100 + i), 500, 0);
    }
    tfm_file f = build_and_read();
    ASSERT_EQ(f.depths.size(), 16u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(f.depths[size_t(f.chars[size_t(i)].depth_index)], metrix::to_fix_word(100 + i));
    }
}

// The italic index has six bits, hence 64 entries. The corrections are 1, 4, 7 up to 598, all
// different, so 201 entries with zero have to shrink; the shared width of 500 leaves the width
// table at two.
TEST_F(TfmFileTest, ManyItalicCorrectionsAreMergedToSixtyFour) {
    for (int i = 0; i < 200; ++i) {
        add_char("c" + std::to_string(i), i, 500, 0, 0, 501 + 3 * i, 0);
    }
    tfm_file f = build_and_read();
    EXPECT_EQ(f.italics.size(), 64u);
    EXPECT_EQ(f.widths.size(), 2u);
}

// 256 characters use the widths 1 to 255, with code 255 repeating width 1. With the zero entry
// that is 256 entries, the most an eight-bit index can reach.
TEST_F(TfmFileTest, TwoHundredFiftyFiveWidthsFit) {
    for (int i = 0; i < 256; ++i) {
        add_char("c" + std::to_string(i), i, 1 + i % 255);
    }
    EXPECT_EQ(build_and_read().widths.size(), 256u);
}

// ---- failures ---------------------------------------------------------------------------------

struct failure_case {
    // Names the case in failure output and also selects the one that is skipped where there is no
    // /dev/full, so "full device" has to be spelled alike in both places.
    const char *what;
    // Runs in the child after clean_model and after the output stream is opened, so it can add
    // characters, change settings or replace the stream.
    std::function<void()> set_up;
    std::string message;
};

class TfmFailureTest : public ::testing::TestWithParam<failure_case> {};

TEST_P(TfmFailureTest, EndsWithMessage) {
    if (!test_support::on_posix && std::string(GetParam().what) == "full device") {
        GTEST_SKIP() << test_support::no_devices;
    }
    temp_file out;  // the parent removes it: the child ends without running destructors
    child_result r = run_in_child([&] {
        clean_model();
        metrix::options.tfm_file = out.open_for_writing();
        GetParam().set_up();
        metrix::build_tfm();
        // Reached only by the last two cases; the others end inside build_tfm.
        metrix::write_tfm();
    });
    EXPECT_EQ(r.status, 1) << GetParam().what;
    EXPECT_EQ(r.err, GetParam().message) << GetParam().what;
}

// Code -1 means a character that isn't encoded, so the font has none to write. The huge depth
// negates INT32_MIN, whose result 2^31 is beyond an int, so the size must be worked out in a wider
// type before it is compared with the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TfmFailureTest,
    ::testing::Values(
        failure_case{"no characters", [] { add_char("A", -1, 500); }, "! no Adobe characters\n"},
        failure_case{"256 widths",
                     [] {
                         for (int i = 0; i < 256; ++i) {
                             add_char("c" + std::to_string(i), i, i + 1);
                         }
                     },
                     "! 256 chars with different widths\n"},
        failure_case{"zero width makes the 256th",
                     [] {
                         // Widths 0 to 255: the 255 others would fit, but the real zero width
                         // needs an entry apart from entry 0, which makes 256.
                         for (int i = 0; i < 256; ++i) {
                             add_char("c" + std::to_string(i), i, i);
                         }
                     },
                     "! 256 chars with different widths\n"},
        failure_case{"huge width", [] { add_char("A", 65, 3000000); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"huge depth", [] { add_char("A", 65, 500, 0, INT32_MIN, 0, 0); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"huge italic correction", [] { add_char("A", 65, 500, 0, 0, 2147483647, 0); },
                     "! dimensions of A too large for tfm file\n"},
        // A TFM dimension is less than 16 in magnitude: 16000 units and beyond are no TFM.
        failure_case{"width of 16", [] { add_char("A", 65, 16000); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"width of -16", [] { add_char("A", 65, -16000); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"width of WX 17000", [] { add_char("A", 65, 17000); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"height of 17000", [] { add_char("A", 65, 500, 0, 0, 0, 17000); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"depth of 17000", [] { add_char("A", 65, 500, 0, -17000, 0, 0); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"italic correction of 16",
                     [] { add_char("A", 65, 500, 0, 0, 16500 + 500, 0); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"fuzzed italic correction",
                     [] { add_char("A", 65, 500, 0, 0, 419010970 + 500, 0); },
                     "! dimensions of A too large for tfm file\n"},
        failure_case{"vertical italic angle",
                     [] {
                         // The tangent of 90 degrees comes out as an enormous number in floating
                         // point, far beyond what a fix_word holds.
                         metrix::italic_angle = 90;
                         add_char("A", 65, 500);
                     },
                     "! slant too large for tfm file\n"},
        failure_case{"huge extension",
                     [] {
                         // The character itself stays within its limit. It is the stretch, shrink
                         // and quad that grow with efactor, so the message is the one for font
                         // dimensions and names no character.
                         metrix::options.efactor = 1e9f;
                         add_char("A", 65, 500);
                     },
                     "! font dimension too large for tfm file\n"},
        failure_case{"unwritable stream",
                     [] {
                         // The stream opened for this case is closed before its pointer is
                         // replaced. The new one is open for reading only, so writing to it fails.
                         std::fclose(metrix::options.tfm_file);
                         metrix::options.tfm_file = std::fopen("/dev/null", "rb");
                         add_char("A", 65, 500);
                     },
                     "! can't write tfm output file\n"},
        failure_case{"full device",
                     [] {
                         // /dev/full opens normally and refuses the data. A file this small can
                         // stay in the stdio buffer until it is flushed, so the error may show up
                         // only at the flush or close and must be checked there too.
                         std::fclose(metrix::options.tfm_file);
                         metrix::options.tfm_file = std::fopen("/dev/full", "wb");
                         add_char("A", 65, 500);
                     },
                     "! can't write tfm output file\n"}));

// The one failure here with an input line set. no_scan stands for no position in that line, so the
// line is quoted in full and the caret goes under its first character.
TEST(TfmFailureContext, ShowsTheLastLineWithTheCaretInTheFirstColumn) {
    child_result r = run_in_child([] {
        clean_model();
        metrix::set_line("% LIGKERN ff l =: ffl ;");
        metrix::scan_pos = metrix::no_scan;
        metrix::build_tfm();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! no Adobe characters\n% LIGKERN ff l =: ffl ;\n^\n");
}

}  // namespace
}  // namespace metrix_out_test
