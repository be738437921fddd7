// The readers of the layout tables: GSUB liga, GPOS kern and the legacy kern table, on tables
// of fonts written by fontTools and on small tables built here, damaged in known ways.
#include <gtest/gtest.h>

#include <array>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fontfile/gpos_kern.h"
#include "fontfile/gsub_liga.h"
#include "fontfile/kern_table.h"
#include "layout_test_tables.h"

namespace metrix {

void PrintTo(const glyph_kern &k, std::ostream *os) {
    *os << "{" << k.first << ", " << k.second << ", " << k.amount << "}";
}

}  // namespace metrix

namespace {

using layout_test::bytes;
using layout_test::field_damage;
using layout_test::patched;
using layout_test::table_file;
using layout_test::words;
using metrix::glyph_kern;
using metrix::glyph_ligature;

// classes.otf's glyph order.
enum : uint16_t { V = 2, A = 3, T = 4, o = 5, x = 6, f = 7, i = 8, l = 9, fi = 10, fl = 11 };

TEST(GposKern, GlyphPairsClassPairsAndExtensionsAsAShaperAppliesThem) {
    // Lookup 1: glyph pairs (A V -80), class pairs ([A T] x [V o] -30; other seconds class 0),
    // glyph pairs (T x -20: never reached, the class subtable decided T x with 0). Lookup 2, in
    // an extension: A V -5, V A 40, o o 0. A DFLT-only lookup (o o -99) does not count: the font
    // has latn.
    std::string failure;
    metrix::gpos_kerns kerns = metrix::read_gpos_kern(table_file("classes.GPOS"), 15, failure);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(kerns.has_feature);
    EXPECT_EQ(kerns.pairs, (std::vector<glyph_kern>{
                               {V, A, 40}, {A, V, -85}, {A, o, -30}, {T, V, -30}, {T, o, -30}}));
}

TEST(GposKern, GlyphsBeyondTheFontTakeNoPart) {
    std::string failure;
    metrix::gpos_kerns kerns = metrix::read_gpos_kern(table_file("classes.GPOS"), 4, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(kerns.pairs, (std::vector<glyph_kern>{{V, A, 40}, {A, V, -85}}));
}

TEST(GsubLiga, TwoComponentLigaturesInLookupOrderTheFirstOfAPairWinning) {
    // Lookup 1: f f i (three components), f i. Lookup 2, in an extension: f i (again), f l.
    // The dlig feature's T o is no liga.
    std::string failure;
    auto ligatures = metrix::read_liga(table_file("classes.GSUB"), 15, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ligatures, (std::vector<glyph_ligature>{{f, i, fi}, {f, l, fl}}));
}

// A GPOS table with one kern pair: glyph 1 before glyph 2, -50.
const bytes small_gpos = words({
    1, 0,      10,     30, 44,      // header: version 1.0, script, feature and lookup lists
    1, 0x4446, 0x4C54, 8,           // @10 scripts: DFLT at 8
    4, 0,                           // @18 script: default language system at 4
    0, 0xFFFF, 1,      0,           // @22 language system: no required feature, feature 0
    1, 0x6B65, 0x726E, 8,           // @30 features: kern at 8
    0, 1,      0,                   // @38 feature: lookup 0
    1, 4,                           // @44 lookups: at 4
    2, 0,      1,      8,           // @48 lookup: type 2, one subtable at 8
    1, 12,     4,      0,  1,  18,  // @56 pair positioning 1: coverage at 12, XAdvance, set at 18
    1, 1,      1,                   // @68 coverage: glyph 1
    1, 2,      0xFFCE,              // @74 pair set: glyph 2, -50
});

TEST(GposKern, SmallTableGivesItsPair) {
    std::string failure;
    metrix::gpos_kerns kerns = metrix::read_gpos_kern(small_gpos, 3, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(kerns.pairs, (std::vector<glyph_kern>{{1, 2, -50}}));
}

TEST(GposKern, TableWithoutKernFeatureHasNone) {
    std::string failure;
    metrix::gpos_kerns kerns =
        metrix::read_gpos_kern(patched(small_gpos, 32, 0x6D61), 3, failure);  // "make"
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(kerns.has_feature);
    EXPECT_TRUE(kerns.pairs.empty());
}

class GposDamage : public ::testing::TestWithParam<field_damage> {};

TEST_P(GposDamage, GivesNothingAndTheFault) {
    const field_damage &c = GetParam();
    std::string failure;
    metrix::gpos_kerns kerns =
        metrix::read_gpos_kern(patched(small_gpos, c.at, c.value), 3, failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_FALSE(kerns.has_feature);
    EXPECT_TRUE(kerns.pairs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GposDamage,
    ::testing::Values(
        field_damage{"version", 0, 2, "unknown table version"},
        field_damage{"lookup list offset", 8, 0x7FF0, "data beyond the end of the table"},
        field_damage{"script count", 10, 40, "script records beyond the end of the table"},
        field_damage{"feature index", 28, 5, "a feature index beyond the feature list"},
        field_damage{"lookup index", 42, 3, "a lookup index beyond the lookup list"},
        field_damage{"subtable count", 52, 200,
                     "a lookup's subtable offsets beyond the end of the table"},
        field_damage{"pair format", 56, 3, "an unknown pair adjustment format"},
        field_damage{"pair set count", 64, 0, "a coverage table larger than its subtable's lists"},
        field_damage{"coverage format", 68, 3, "an unknown coverage format"},
        field_damage{"pair value count", 74, 9, "pair value records beyond the end of the table"}),
    test_support::case_name());

// A GPOS table whose one class subtable kerns every glyph its coverage covers with every glyph
// (all of class 0, -50); the coverage's ranges and the second class definition's given.
bytes class_gpos(const std::vector<std::array<int, 2>> &coverage,
                 const std::vector<std::array<int, 3>> &classes2 = {}) {
    bytes table = words({
        1, 0,      10,     30, 44,  // header
        1, 0x4446, 0x4C54, 8,       // @10 scripts: DFLT at 8
        4, 0,                       // @18 script
        0, 0xFFFF, 1,      0,       // @22 language system: feature 0
        1, 0x6B65, 0x726E, 8,       // @30 features: kern at 8
        0, 1,      0,               // @38 feature: lookup 0
        1, 4,                       // @44 lookups
        2, 0,      1,      8,       // @48 lookup: type 2, one subtable at 8
    });
    const int coverage_at = 22 + 4 + 6 * static_cast<int>(classes2.size());
    bytes subtable = words({2, coverage_at, 4, 0, 18, 22, 1, 1, 0xFFCE,  // @56 format 2
                            2, 0,  // @74 first classes: none, all class 0
                            2, static_cast<int>(classes2.size())});  // @78 second classes
    for (const auto &[first, last, value] : classes2) {
        bytes range = words({first, last, value});
        subtable.insert(subtable.end(), range.begin(), range.end());
    }
    bytes head = words({2, static_cast<int>(coverage.size())});
    subtable.insert(subtable.end(), head.begin(), head.end());
    for (const auto &[first, last] : coverage) {
        bytes range = words({first, last, first});  // coverage index: the glyph's own
        subtable.insert(subtable.end(), range.begin(), range.end());
    }
    table.insert(table.end(), subtable.begin(), subtable.end());
    return table;
}

// Every glyph of 8000 with every other would be 64 million pairs: only the chosen glyphs, those
// that can reach an output, are paired.
TEST(GposKern, ClassPairsPairOnlyTheChosenGlyphs) {
    std::vector<bool> chosen(8000, false);
    chosen[3] = chosen[70] = chosen[7000] = true;
    std::string failure;
    metrix::gpos_kerns kerns =
        metrix::read_gpos_kern(class_gpos({{0, 7999}}), 8000, failure, {}, &chosen);
    EXPECT_EQ(failure, "");
    std::vector<glyph_kern> all;
    for (uint16_t first : {3, 70, 7000}) {
        for (uint16_t second : {3, 70, 7000})
            all.push_back({first, second, -50});
    }
    EXPECT_EQ(kerns.pairs, all);
}

TEST(GposKern, CoverageBeyondTheGlyphCountIsCutAtIt) {
    std::string failure;
    metrix::gpos_kerns kerns = metrix::read_gpos_kern(class_gpos({{1, 65534}}), 3, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(kerns.pairs,
              (std::vector<glyph_kern>{
                  {1, 0, -50}, {1, 1, -50}, {1, 2, -50}, {2, 0, -50}, {2, 1, -50}, {2, 2, -50}}));
}

struct range_case {
    std::string what;
    std::vector<std::array<int, 2>> coverage;
    std::vector<std::array<int, 3>> classes2;
    const char *failure;
};

class GposRanges : public ::testing::TestWithParam<range_case> {};

// A table's ranges come in order, none overlapping another: 16,000 ranges over all glyphs
// would otherwise give a billion entries from a 97 KB table.
TEST_P(GposRanges, OutOfOrderOrOverlappingAreDamage) {
    const range_case &c = GetParam();
    std::string failure;
    metrix::gpos_kerns kerns =
        metrix::read_gpos_kern(class_gpos(c.coverage, c.classes2), 30, failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_TRUE(kerns.pairs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GposRanges,
    ::testing::Values(range_case{"overlapping_coverage",
                                 {{0, 10}, {5, 20}},
                                 {},
                                 "coverage ranges out of order or overlapping"},
                      range_case{"coverage_out_of_order",
                                 {{10, 20}, {0, 5}},
                                 {},
                                 "coverage ranges out of order or overlapping"},
                      range_case{"one_range_many_times",
                                 std::vector<std::array<int, 2>>(16, {0, 65534}),
                                 {},
                                 "coverage ranges out of order or overlapping"},
                      range_case{"class_ranges_out_of_order",
                                 {{0, 20}},
                                 {{10, 20, 0}, {0, 5, 0}},
                                 "class ranges out of order or overlapping"},
                      range_case{"overlapping_class_ranges",
                                 {{0, 20}},
                                 {{0, 10, 0}, {10, 20, 0}},
                                 "class ranges out of order or overlapping"}),
    test_support::case_name());

// Every table cut short lacks data its reader needs: the reader must say so, read nothing
// beyond the end (the sanitizer build checks) and give nothing.
TEST(LayoutTables, EveryTruncationIsDamage) {
    for (const char *name : {"classes.GPOS", "classes.GSUB", "basic.kern"}) {
        bytes full = table_file(name);
        ASSERT_FALSE(full.empty()) << name;
        for (size_t n = 0; n < full.size(); ++n) {
            bytes cut(full.begin(), full.begin() + static_cast<long>(n));
            std::string failure;
            bool empty = false;
            if (std::string(name) == "classes.GPOS") {
                empty = metrix::read_gpos_kern(cut, 15, failure).pairs.empty();
            } else if (std::string(name) == "classes.GSUB") {
                empty = metrix::read_liga(cut, 15, failure).empty();
            } else {
                empty = metrix::read_kern_table(cut, 6, failure).empty();
            }
            EXPECT_NE(failure, "") << name << " cut to " << n << " bytes";
            EXPECT_TRUE(empty) << name << " cut to " << n << " bytes";
        }
    }
}

TEST(KernTable, FontToolsTableGivesItsPairsInGlyphOrder) {
    // basic.ttf: A V -128, V A -100, A o 1, o A 256 (glyphs A 2, V 3, o 5).
    std::string failure;
    auto pairs = metrix::read_kern_table(table_file("basic.kern"), 6, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(pairs, (std::vector<glyph_kern>{{2, 3, -128}, {2, 5, 1}, {3, 2, -100}, {5, 2, 256}}));
}

struct kern_case {
    const char *what;
    bytes table;
    std::vector<glyph_kern> pairs;
    const char *failure;
};

void PrintTo(const kern_case &c, std::ostream *os) {
    *os << c.what;
}

// A Microsoft kern table of two format 0 subtables for the pair 1 2: -40, then -10 under
// `coverage`.
bytes two_subtables(int coverage) {
    return words({0, 2,                                       // version 0, two subtables
                  0, 20, 0x0001,   1, 6, 0, 0, 1, 2, 0xFFD8,  // horizontal: 1 2 -40
                  0, 20, coverage, 1, 6, 0, 0, 1, 2, 0xFFF6});
}

class KernTables : public ::testing::TestWithParam<kern_case> {};

TEST_P(KernTables, GiveTheirPairsOrTheirFault) {
    const kern_case &c = GetParam();
    std::string failure;
    EXPECT_EQ(metrix::read_kern_table(c.table, 3, failure), c.pairs);
    EXPECT_EQ(failure, c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KernTables,
    ::testing::Values(kern_case{"subtables add up", two_subtables(0x0001), {{1, 2, -50}}, ""},
                      kern_case{"override replaces", two_subtables(0x0009), {{1, 2, -10}}, ""},
                      kern_case{"vertical left out", two_subtables(0x0000), {{1, 2, -40}}, ""},
                      kern_case{"cross-stream left out", two_subtables(0x0005), {{1, 2, -40}}, ""},
                      kern_case{"minimum left out", two_subtables(0x0003), {{1, 2, -40}}, ""},
                      kern_case{"format 2 left out", two_subtables(0x0201), {{1, 2, -40}}, ""},
                      kern_case{"sum of 0 left out",
                                words({0,  2, 0,  20, 1, 1, 6, 0, 0, 1, 2,
                                       10, 0, 20, 1,  1, 6, 0, 0, 1, 2, -10}),
                                {},
                                ""},
                      kern_case{"apple layout",
                                words({1, 0, 0, 1, 0, 22, 0x0000, 0, 1, 6, 0, 0, 1, 2, 0xFFD8}),
                                {{1, 2, -40}},
                                ""},
                      kern_case{"apple vertical left out",
                                words({1, 0, 0, 1, 0, 22, 0x8000, 0, 1, 6, 0, 0, 1, 2, 0xFFD8}),
                                {},
                                ""},
                      kern_case{"pair count beyond the table",
                                words({0, 1, 0, 20, 1, 50, 6, 0, 0, 1, 2, 0xFFD8}),
                                {},
                                "kern pairs beyond the end of the table"},
                      kern_case{"unknown version",
                                words({3, 1, 0, 20, 1, 1, 6, 0, 0, 1, 2, 9}),
                                {},
                                "unknown table version"},
                      kern_case{"apple subtable without length",
                                words({1, 0, 0, 2, 0, 0, 0x0000, 0, 1, 6, 0, 0, 1, 2, 0xFFD8}),
                                {},
                                "a subtable without length"}),
    test_support::case_name());

}  // namespace
