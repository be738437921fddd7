// The GSUB features a user turns on, on the table of a font written by fontTools and on a
// small table built here, damaged in known ways; and the description of a layout table.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fontfile/gsub_features.h"
#include "fontfile/layout_info.h"
#include "layout_test_tables.h"

namespace metrix {

void PrintTo(const left_out_feature &f, std::ostream *os) {
    *os << f.tag << " " << ::testing::PrintToString(f.lookup_types);
}

}  // namespace metrix

namespace {

using layout_test::bytes;
using layout_test::field_damage;
using layout_test::patched;
using layout_test::table_file;
using layout_test::words;
using metrix::glyph_ligature;
using names = std::vector<std::string>;

// features.otf's glyph order.
enum : uint16_t {
    A = 2,
    V,
    a,
    b,
    c,
    f,
    i,
    fi,
    zero,
    one,
    a_sc,
    b_sc,
    c_sc,
    f_sc,
    i_sc,
    fi_sc,
    one_osf,
    zero_osf,
    a_alt,
    a_sc2,
    b_alt,
    AE,
    glyph_count
};

// The glyphs the result changes, each with the glyph that draws it.
std::map<uint16_t, uint16_t> changes(const metrix::gsub_result &r) {
    std::map<uint16_t, uint16_t> changed;
    for (size_t g = 0; g < r.substitute.size(); ++g) {
        if (r.substitute[g] != g)
            changed[static_cast<uint16_t>(g)] = r.substitute[g];
    }
    return changed;
}

const std::string tag4(const char *tag) {
    std::string t = tag;
    t.resize(4, ' ');
    return t;
}

struct feature_case {
    const char *what;
    names features;
    metrix::language_choice language;
    bool liga;
    std::map<uint16_t, uint16_t> changed;
    std::vector<glyph_ligature> ligatures;
    names absent = {};
    std::vector<metrix::left_out_feature> left_out = {};
};

void PrintTo(const feature_case &c, std::ostream *os) {
    *os << c.what;
}

class GsubFeatures : public ::testing::TestWithParam<feature_case> {};

TEST_P(GsubFeatures, GiveTheGlyphsAShaperGivesAndTheLigatures) {
    const feature_case &c = GetParam();
    metrix::feature_request request;
    for (const std::string &tag : c.features)
        request.features.push_back(tag4(tag.c_str()));
    request.liga = c.liga;
    request.language = c.language;
    metrix::gsub_result r =
        metrix::read_gsub_features(table_file("features.GSUB"), glyph_count, request);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(changes(r), c.changed);
    EXPECT_EQ(r.ligatures, c.ligatures);
    names absent;
    for (const std::string &tag : c.absent)
        absent.push_back(tag4(tag.c_str()));
    EXPECT_EQ(r.absent, absent);
    EXPECT_EQ(r.left_out, c.left_out);
}

// The ligatures of liga, in the order of their first glyphs, and that of smcp's ligature
// lookup, which comes first in the lookup list.
const glyph_ligature liga_ae{V, V, AE};
const glyph_ligature liga_fi{f, i, fi};
const glyph_ligature smcp_fi{f_sc, i_sc, fi_sc};
const std::map<uint16_t, uint16_t> small_caps = {{a, a_sc}, {b, b_sc}, {c, c_sc},
                                                 {f, f_sc}, {i, i_sc}, {fi, fi_sc}};

INSTANTIATE_TEST_SUITE_P(
    Requests, GsubFeatures,
    ::testing::Values(
        feature_case{"liga alone", {}, {}, true, {}, {liga_ae, liga_fi}},
        feature_case{"nothing", {}, {}, false, {}, {}},
        // A single substitution of format 1 (one distance) and a ligature lookup.
        feature_case{"smcp", {"smcp"}, {}, true, small_caps, {smcp_fi, liga_ae, liga_fi}},
        feature_case{"smcp without liga", {"smcp"}, {}, false, small_caps, {smcp_fi}},
        // ss02's first lookup comes before smcp's and maps a.sc, which a becomes only later;
        // its second comes after and maps b.sc: b ends as c. Named in either order.
        feature_case{"ss02 and smcp in lookup order",
                     {"ss02", "smcp"},
                     {},
                     true,
                     {{a, a_sc},
                      {b, c},
                      {c, c_sc},
                      {f, f_sc},
                      {i, i_sc},
                      {fi, fi_sc},
                      {a_sc, b_alt},
                      {b_sc, c}},
                     {smcp_fi, liga_ae, liga_fi}},
        feature_case{"onum of format 2",
                     {"onum"},
                     {},
                     true,
                     {{zero, zero_osf}, {one, one_osf}},
                     {liga_ae, liga_fi}},
        feature_case{"first alternate", {"salt"}, {}, true, {{a, a_alt}}, {liga_ae, liga_fi}},
        feature_case{"inside an extension", {"ss01"}, {}, true, {{b, b_alt}}, {liga_ae, liga_fi}},
        // cyrl has its own smcp, and no liga.
        feature_case{"another script", {"smcp"}, {"cyrl", ""}, true, {{a, a_alt}}, {}},
        // DEU's smcp adds a lookup after the default language's; DEU has no liga.
        feature_case{
            "a language",
            {"smcp"},
            {"latn", "DEU "},
            true,
            {{a, a_sc2}, {b, b_sc}, {c, c_sc}, {f, f_sc}, {i, i_sc}, {fi, fi_sc}, {a_sc, a_sc2}},
            {smcp_fi}},
        // A language the script lacks is its default one.
        feature_case{"a language the script lacks",
                     {"smcp"},
                     {"latn", "XYZ "},
                     true,
                     small_caps,
                     {smcp_fi, liga_ae, liga_fi}},
        // A script the table lacks is DFLT, which has no features here.
        feature_case{"a script the table lacks", {"smcp"}, {"grek", ""}, true, {}, {}, {"smcp"}},
        feature_case{"an absent feature",
                     {"zzzz", "onum"},
                     {},
                     true,
                     {{zero, zero_osf}, {one, one_osf}},
                     {liga_ae, liga_fi},
                     {"zzzz"}},
        feature_case{"lookups a TFM cannot express",
                     {"ss03"},
                     {},
                     true,
                     {},
                     {liga_ae, liga_fi},
                     {},
                     {{tag4("ss03"), {2, 6}}}}),
    test_support::case_name());

TEST(GsubFeatures, TableMissingHasNoneOfTheFeatures) {
    metrix::feature_request request;
    request.features = {tag4("smcp")};
    metrix::gsub_result r = metrix::read_gsub_features({}, 5, request);
    EXPECT_EQ(r.failure, "");
    EXPECT_TRUE(changes(r).empty());
    EXPECT_EQ(r.substitute.size(), 5u);
    EXPECT_EQ(r.absent, names{tag4("smcp")});
}

TEST(GsubFeatures, WarningsNameTheFeatureTheFontAndWhatIsDone) {
    metrix::gsub_result r;
    r.absent = {tag4("zzzz")};
    r.left_out = {{tag4("ss03"), {2, 6}}, {tag4("calt"), {6}}};
    metrix::feature_request request;
    EXPECT_EQ(metrix::feature_warnings(r, request, "f.otf"),
              (names{"font file f.otf has no GSUB feature zzzz in the default language system; "
                     "-f zzzz changes nothing (metrix --info f.otf lists its features)",
                     "feature ss03 of font file f.otf has multiple and chained context lookups, "
                     "which a TFM file cannot express; they are left out",
                     "feature calt of font file f.otf has chained context lookups, which a TFM "
                     "file cannot express; they are left out"}));
    request.language = {"latn", "DEU "};
    EXPECT_EQ(metrix::feature_warnings(r, request, "f.otf").front(),
              "font file f.otf has no GSUB feature zzzz in the language system latn.DEU; -f zzzz "
              "changes nothing (metrix --info f.otf lists its features)");
}

TEST(GsubFeatures, LanguageSystemThatTheTableLacksIsToldOf) {
    bytes gsub = table_file("features.GSUB");
    EXPECT_EQ(metrix::language_warning(gsub, "GSUB", {"grek", ""}, "f.otf"),
              "font file f.otf has no language system grek in its GSUB table; the script DFLT "
              "is used instead, as a shaper does");
    EXPECT_EQ(metrix::language_warning(gsub, "GSUB", {"latn", "XYZ "}, "f.otf"),
              "font file f.otf has no language system latn.XYZ in its GSUB table; the default "
              "language of latn is used instead, as a shaper does");
    EXPECT_EQ(metrix::language_warning(gsub, "GSUB", {"latn", "DEU "}, "f.otf"), "");
    EXPECT_EQ(metrix::language_warning(gsub, "GSUB", {"cyrl", ""}, "f.otf"), "");
    EXPECT_EQ(metrix::language_warning(gsub, "GSUB", {}, "f.otf"), "");
    EXPECT_EQ(metrix::language_warning({}, "GSUB", {"grek", ""}, "f.otf"), "");
}

// A GSUB table of one script (latn), one feature (smcp) and one lookup: a single substitution
// of format 2 of glyphs 1 and 2 by 5 and 6.
const bytes small_gsub = words({
    1, 0,      10,     30, 44,  // @0 version 1.0; script, feature and lookup lists
    1, 0x6C61, 0x746E, 8,       // @10 scripts: latn at 8
    4, 0,                       // @18 script: default language system at 4, no others
    0, 0xFFFF, 1,      0,       // @22 language system: no required feature; feature 0
    1, 0x736D, 0x6370, 8,       // @30 features: smcp at 8
    0, 1,      0,               // @38 feature: lookup 0
    1, 4,                       // @44 lookups: at 4
    1, 0,      1,      8,       // @48 lookup: type 1, one subtable at 8
    2, 10,     2,      5,  6,   // @56 single substitution 2: coverage at 10, glyphs 5 and 6
    1, 2,      1,      2,       // @66 coverage: glyphs 1 and 2
});

metrix::gsub_result small_smcp(const bytes &table) {
    metrix::feature_request request;
    request.features = {"smcp"};
    return metrix::read_gsub_features(table, 8, request);
}

TEST(GsubFeatures, SmallTableGivesItsSubstitutes) {
    metrix::gsub_result r = small_smcp(small_gsub);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(changes(r), (std::map<uint16_t, uint16_t>{{1, 5}, {2, 6}}));
    // A substitute beyond the font's glyphs leaves the glyph as it is.
    EXPECT_EQ(changes(small_smcp(patched(small_gsub, 64, 8))),
              (std::map<uint16_t, uint16_t>{{1, 5}}));
}

class GsubDamage : public ::testing::TestWithParam<field_damage> {};

TEST_P(GsubDamage, GivesNoSubstitutesAndTheFault) {
    const field_damage &c = GetParam();
    metrix::gsub_result r = small_smcp(patched(small_gsub, c.at, c.value));
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_TRUE(changes(r).empty());
    EXPECT_EQ(r.substitute.size(), 8u);
    EXPECT_TRUE(r.ligatures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GsubDamage,
    ::testing::Values(
        field_damage{"version", 0, 3, "unknown table version"},
        field_damage{"script list offset", 4, 0x7FF0, "data beyond the end of the table"},
        field_damage{"script count", 10, 40, "script records beyond the end of the table"},
        field_damage{"feature index", 28, 4, "a feature index beyond the feature list"},
        field_damage{"feature lookup count", 40, 90,
                     "a feature's lookup indices beyond the end of the table"},
        field_damage{"lookup index", 42, 1, "a lookup index beyond the lookup list"},
        field_damage{"subtable count", 52, 40,
                     "a lookup's subtable offsets beyond the end of the table"},
        field_damage{"substitution format", 56, 3, "an unknown single substitution format"},
        field_damage{"coverage offset", 58, 0x7000, "data beyond the end of the table"},
        field_damage{"substitute count", 60, 40, "substitute glyphs beyond the end of the table"},
        field_damage{"fewer substitutes than covered glyphs", 60, 1,
                     "a coverage table larger than its subtable's lists"},
        field_damage{"coverage format", 66, 7, "an unknown coverage format"},
        field_damage{"coverage count", 68, 300, "coverage glyphs beyond the end of the table"}),
    test_support::case_name());

// A cut table either says it is damaged or gives what the whole table gives (the cut may
// only take data no requested feature uses); it never reads beyond its end (the sanitizer
// build checks). A table of no bytes is none.
TEST(GsubFeatures, CutTableIsDamageOrUnchanged) {
    bytes full = table_file("features.GSUB");
    metrix::feature_request request;
    for (const char *tag : {"smcp", "ss01", "ss02", "ss03", "salt", "onum"})
        request.features.push_back(tag4(tag));
    metrix::gsub_result whole = metrix::read_gsub_features(full, glyph_count, request);
    ASSERT_EQ(whole.failure, "");
    for (size_t n = 1; n < full.size(); ++n) {
        bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        metrix::gsub_result r = metrix::read_gsub_features(cut, glyph_count, request);
        if (r.failure.empty()) {
            EXPECT_EQ(r.substitute, whole.substitute) << "cut to " << n << " bytes";
            EXPECT_EQ(r.ligatures, whole.ligatures) << "cut to " << n << " bytes";
        } else {
            EXPECT_TRUE(changes(r).empty()) << "cut to " << n << " bytes";
        }
    }
}

TEST(LayoutInfo, EveryLanguageSystemWithItsFeaturesAndTheirLookupTypes) {
    metrix::layout_description d = metrix::describe_layout(table_file("features.GSUB"), 7);
    EXPECT_EQ(d.failure, "");
    using features = std::vector<metrix::feature_description>;
    // The extension lookup of ss01 counts as the single substitution it holds.
    EXPECT_EQ(d.languages, (std::vector<metrix::language_description>{
                               {"cyrl", "", features{{"smcp", false, {1}}}},
                               {"latn", "",
                                features{{"liga", false, {4}},
                                         {"onum", false, {1}},
                                         {"salt", false, {3}},
                                         {"smcp", false, {1, 4}},
                                         {"ss01", false, {1}},
                                         {"ss02", false, {1}},
                                         {"ss03", false, {2, 6}}}},
                               {"latn", "DEU ", features{{"smcp", false, {1, 4}}}}}));
}

TEST(LayoutInfo, DamagedTableKeepsWhatWasReadBeforeTheFault) {
    // The lookup index of the small table's one feature points beyond the lookup list.
    metrix::layout_description d = metrix::describe_layout(patched(small_gsub, 42, 1), 7);
    EXPECT_EQ(d.failure, "a lookup index beyond the lookup list");
    ASSERT_EQ(d.languages.size(), 1u);
    EXPECT_EQ(d.languages[0].script, "latn");
    EXPECT_EQ(d.languages[0].features,
              (std::vector<metrix::feature_description>{{"smcp", false, {}}}));
    EXPECT_EQ(metrix::describe_layout({}, 7).failure, "data beyond the end of the table");
}

TEST(LayoutInfo, RequiredFeatureIsMarked) {
    metrix::layout_description d = metrix::describe_layout(patched(small_gsub, 24, 0), 7);
    ASSERT_EQ(d.failure, "");
    ASSERT_EQ(d.languages.size(), 1u);
    EXPECT_EQ(d.languages[0].features, (std::vector<metrix::feature_description>{
                                           {"smcp", true, {1}}, {"smcp", false, {1}}}));
}

}  // namespace
