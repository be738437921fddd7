// What the family installer reads of each font, and the NFSS places it gives them: series
// and shape from weight, width and slope, clashes and --series settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "family/font_facts.h"
#include "family/nfss.h"
#include "files.h"

namespace {

using metrix::family::font_facts;
using metrix::family::font_series;
using metrix::family::font_shape;
using metrix::family::placed_font;
using metrix::family::read_font_facts;

// f_i has the code -1, so it is in no slot of the font's own encoding, but it still has to be
// among the glyphs read.
const std::string afm =
    "StartFontMetrics 4.1\n"
    "Comment Copyright 2020 with Reserved Font Name \"Sample\".\n"
    "FontName Sample-BoldItalic\n"
    "FullName Sample Bold Italic\n"
    "FamilyName Sample\n"
    "Weight Bold\n"
    "ItalicAngle -11.5\n"
    "CapHeight 700\n"
    "XHeight 480\n"
    "StartCharMetrics 3\n"
    "C 48 ; WX 500 ; N zero ; B 40 -10 460 490 ;\n"
    "C 65 ; WX 600 ; N A ; B 0 0 590 700 ;\n"
    "C -1 ; WX 560 ; N f_i ; B 10 0 540 710 ;\n"
    "EndCharMetrics\n"
    "EndFontMetrics\n";

TEST(FontFacts, OfAnAfm) {
    std::string error;
    // The text is passed in, so the path is just a label here and no such file has to exist.
    std::optional<font_facts> facts = read_font_facts("dir/sample.afm", afm, error);
    ASSERT_TRUE(facts) << error;
    EXPECT_EQ(facts->file, "dir/sample.afm");
    EXPECT_FALSE(facts->font_file);
    EXPECT_EQ(facts->ps_name, "Sample-BoldItalic");
    EXPECT_EQ(facts->family_name, "Sample");
    EXPECT_EQ(facts->full_name, "Sample Bold Italic");
    // The style of an AFM is its Weight word. It says Bold and not Italic, so the shape it further
    // down has to come from the angle.
    EXPECT_EQ(facts->style, "Bold");
    EXPECT_EQ(facts->italic_angle, -11.5);
    // An AFM has no numeric weight class; the series b below therefore rests on the style word.
    EXPECT_FALSE(facts->weight_class);
    EXPECT_EQ(facts->glyphs, (std::set<std::string>{"zero", "A", "f_i"}));
    // Half way between the x-height 480 and the cap height 700 is 590, and 490 is less, so the
    // figures count as oldstyle.
    EXPECT_TRUE(facts->oldstyle_default);  // zero's top 490 lies below half way to 700
    EXPECT_TRUE(facts->reserved_names);
    EXPECT_EQ(font_series(*facts), "b");
    EXPECT_EQ(font_shape(*facts), "it");
}

TEST(FontFacts, AFileThatIsNoAfmIsAnError) {
    std::string error;
    EXPECT_FALSE(read_font_facts("notes.afm", "Just some text\n", error));
    // The error has no newline at its end, unlike the text the program prints.
    EXPECT_EQ(error, "! notes.afm is no AFM file: it does not begin with StartFontMetrics");
}

#ifdef TROVE_TEST_READS_FONT_FILES
// This uses EXPECT because ASSERT can't be used in a function that returns a value. The callers
// therefore assert the result before they dereference it.
std::optional<font_facts> font_file(const std::string &name) {
    std::string path = std::string(TROVE_TEST_FONT_DIR) + "/" + name;
    std::string error;
    std::optional<font_facts> facts = read_font_facts(path, test_support::read_file(path), error);
    EXPECT_TRUE(facts) << error;
    return facts;
}

TEST(FontFacts, OfAFontFileFromItsOwnTables) {
    std::optional<font_facts> regular = font_file("testa-regular.otf");
    ASSERT_TRUE(regular);
    EXPECT_TRUE(regular->font_file);
    EXPECT_EQ(regular->ps_name, "Testa-Regular");
    EXPECT_EQ(regular->family_name, "Testa");
    EXPECT_EQ(regular->style, "Regular");
    EXPECT_EQ(regular->weight_class, 400);
    // In the OS/2 table, weight class 400 is regular and width class 5 is the normal width.
    EXPECT_EQ(regular->width_class, 5);
    EXPECT_TRUE(regular->has_smcp);
    // The font has onum but no lnum: its default figures are the lining ones, and oldstyle figures
    // have to be asked for.
    EXPECT_TRUE(regular->has_onum);
    EXPECT_FALSE(regular->has_lnum);
    EXPECT_FALSE(regular->oldstyle_default);
    EXPECT_TRUE(regular->glyphs.contains("f_i"));
    EXPECT_TRUE(regular->glyphs.contains("a.sc"));
    EXPECT_TRUE(regular->reserved_names);  // its copyright's Reserved Font Name

    std::optional<font_facts> oblique = font_file("testa-oblique.otf");
    ASSERT_TRUE(oblique);
    EXPECT_EQ(oblique->italic_angle, -10);
    // The oblique flag is what leads to shape sl; an angle without it leads to it, as the cases of
    // Places show.
    EXPECT_TRUE(oblique->oblique);
    EXPECT_FALSE(oblique->has_smcp);
    EXPECT_FALSE(oblique->reserved_names);
}
#endif

// An absent weight and width stand for an AFM, where the series has to be found in the words of
// style.
struct place_case {
    const char *what;
    std::optional<int> weight, width;
    const char *style;
    double angle;
    bool oblique;
    const char *series, *shape;
};

class Places : public ::testing::TestWithParam<place_case> {};

TEST_P(Places, FromWeightWidthAndSlope) {
    const place_case &c = GetParam();
    font_facts facts;
    facts.weight_class = c.weight;
    facts.width_class = c.width;
    facts.style = c.style;
    facts.italic_angle = c.angle;
    facts.oblique = c.oblique;
    EXPECT_EQ(font_series(facts), c.series);
    EXPECT_EQ(font_shape(facts), c.shape);
}

// The series is weight followed by width: 700 with width 7 gives b and x, so bx. The m is dropped
// when a width letter follows, so 400 with width 3 gives c. 500 and 600 both give sb, so a medium
// and a semibold font of one family would clash. sl is a series for weight 350 but a shape for an
// oblique font. The style Italic gives it even at angle 0.
INSTANTIATE_TEST_SUITE_P(
    FontFacts, Places,
    ::testing::Values(place_case{"thin", 100, 5, "Thin", 0, false, "ul", "n"},
                      place_case{"extralight", 200, 5, "", 0, false, "el", "n"},
                      place_case{"light", 300, 5, "", 0, false, "l", "n"},
                      place_case{"semilight", 350, 5, "", 0, false, "sl", "n"},
                      place_case{"regular", 400, 5, "Regular", 0, false, "m", "n"},
                      place_case{"medium", 500, 5, "", 0, false, "sb", "n"},
                      place_case{"semibold", 600, 5, "", 0, false, "sb", "n"},
                      place_case{"bold", 700, 5, "", 0, false, "b", "n"},
                      place_case{"extrabold", 800, 5, "", 0, false, "eb", "n"},
                      place_case{"black", 900, 5, "", 0, false, "ub", "n"},
                      place_case{"condensed_regular_drops_m", 400, 3, "", 0, false, "c", "n"},
                      place_case{"bold_expanded", 700, 7, "", 0, false, "bx", "n"},
                      place_case{"italic", 400, 5, "Italic", -12, false, "m", "it"},
                      place_case{"oblique_bit", 400, 5, "", -10, true, "m", "sl"},
                      place_case{"italic_by_name_only", 400, 5, "Italic", 0, false, "m", "it"},
                      place_case{"afm_words_semibold", std::nullopt, std::nullopt, "SemiBold", 0,
                                 false, "sb", "n"},
                      place_case{"afm_words_light_condensed", std::nullopt, std::nullopt,
                                 "Light Condensed", 0, false, "lc", "n"},
                      place_case{"afm_words_roman", std::nullopt, std::nullopt, "Roman", 0, false,
                                 "m", "n"}),
    test_support::case_name{});

std::vector<font_facts> three_fonts() {
    std::vector<font_facts> fonts(3);
    const char *names[] = {"A-Regular", "A-Book", "A-Bold"};
    // Regular and Book share weight 400 and the normal width, so both fall on series m, shape n.
    // Bold has a place of its own, and is the one font with real small capitals.
    const int weights[] = {400, 400, 700};
    for (int i = 0; i < 3; ++i) {
        fonts[i].file = std::string("/fonts/") + names[i] + ".otf";
        fonts[i].ps_name = names[i];
        fonts[i].weight_class = weights[i];
        fonts[i].width_class = 5;
    }
    fonts[2].has_smcp = true;
    return fonts;
}

TEST(FontFacts, TwoFontsForOnePlaceAreAClashNamingBoth) {
    // place_fonts ends the process when it finds a clash, so it runs in a child to keep the test
    // program alive. If it returned instead, the status would be 0 and the check below would fail.
    test_support::run_result r = test_support::run_in_child([] {
        metrix::family::place_fonts(three_fonts(), {}, false);
        return 0;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "! /fonts/A-Regular.otf and /fonts/A-Book.otf are both series m, shape n; tell "
              "one's series with --series FONT=SERIES\n");
}

TEST(FontFacts, SeriesSettingsSettleAClashByFileBaseOrPostScriptName) {
    // A font may be named by its path as given, by its file name or by its PostScript name.
    for (const char *name : {"/fonts/A-Book.otf", "A-Book.otf", "A-Book"}) {
        std::vector<placed_font> placed =
            metrix::family::place_fonts(three_fonts(), {{name, "l"}}, false);
        // The elements are indexed next, which needs all three. They come back in the order of the
        // fonts passed in, so 1 is A-Book.
        ASSERT_EQ(placed.size(), 3u);
        EXPECT_EQ(placed[1].series, "l") << name;
        EXPECT_EQ(placed[0].small_caps, "");
        EXPECT_EQ(placed[2].small_caps, "real");
    }
    // With the last argument true, a font without small capitals of its own gets "fake" ones
    // instead of none.
    EXPECT_EQ(metrix::family::place_fonts(three_fonts(), {{"A-Book", "l"}}, true)[0].small_caps,
              "fake");
}

// A setting that matches no font must stop the run rather than be ignored. The second case names a
// font that exists, so it is the series that is refused: semi is not one of the weights the
// message lists.
TEST(FontFacts, ASeriesSettingForNoFontOrNoSeriesIsFatal) {
    struct bad {
        const char *name, *series, *message;
    };
    for (const bad &b : {
             bad{"A-Light", "l", "! --series A-Light=l: no font of the command is A-Light\n"},
             bad{"A-Book", "semi",
                 "! --series A-Book=semi: semi is no NFSS series (a weight of ul el l sl m sb b "
                 "eb ub, c or x after it for a width)\n"},
         }) {
        test_support::run_result r = test_support::run_in_child([&] {
            metrix::family::place_fonts(three_fonts(), {{b.name, b.series}}, false);
            return 0;
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, b.message);
    }
}

}  // namespace
