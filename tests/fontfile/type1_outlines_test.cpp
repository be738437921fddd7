// The Type 1 programs made of CFF fonts as a real consumer reads them: FreeType gives each
// glyph of the PFB the contours and points that it gives the same glyph of the font file
// (scaled to 1000 units per em and rounded where the font has other units), and its hmtx
// advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_name.h"
#include "files.h"
#include "fontfile/cff_type1.h"

#ifdef TROVE_TEST_HAS_FREETYPE
#include "freetype_outlines.h"
#endif

namespace {

using bytes = std::vector<uint8_t>;

struct outline_case {
    std::string what;
    std::string font;
    double scale;  // of the font's units to 1000 per em
};

class Type1Outlines : public ::testing::TestWithParam<outline_case> {};

#ifdef TROVE_TEST_HAS_FREETYPE
using contour = std::vector<std::vector<long>>;

// The glyph's contours in order of their points: FreeType draws the accent of a CFF glyph
// with accent (endchar's seac) before the base, that of a Type 1 seac after it.
std::vector<contour> contours(const test_support::glyph_outline &glyph) {
    std::vector<contour> all;
    size_t from = 0;
    for (int end : glyph.ends) {
        all.emplace_back(glyph.points.begin() + static_cast<long>(from),
                         glyph.points.begin() + end + 1);
        from = static_cast<size_t>(end) + 1;
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Whether the points agree within `slack` units: FreeType gives a font's fractional points
// cut to whole units, so where they are scaled, the Type 1 font's rounding of the exact point
// may lie one unit off.
bool agree(const std::vector<contour> &a, const std::vector<contour> &b, long slack) {
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            return false;
        for (size_t p = 0; p < a[c].size(); ++p) {
            if (std::labs(a[c][p][0] - b[c][p][0]) > slack ||
                std::labs(a[c][p][1] - b[c][p][1]) > slack || a[c][p][2] != b[c][p][2])
                return false;
        }
    }
    return true;
}
#endif

TEST_P(Type1Outlines, AreThoseOfTheFontFile) {
#ifndef TROVE_TEST_HAS_FREETYPE
    GTEST_SKIP() << "this build has no FreeType to read the programs with";
#else
    const outline_case &c = GetParam();
    std::string text = test_support::read_file(std::string(TROVE_TEST_FONT_DIR) + "/" + c.font);
    bytes font(text.begin(), text.end());
    metrix::cff_type1_result made = metrix::type1_of_font_file(font, c.font);
    ASSERT_EQ(made.program.error, "");
    bytes pfb(made.program.pfb.begin(), made.program.pfb.end());
    std::string error;
    auto from_font = test_support::freetype_outlines(font, error);
    ASSERT_TRUE(from_font) << error;
    auto from_pfb = test_support::freetype_outlines(pfb, error);
    ASSERT_TRUE(from_pfb) << error;
    EXPECT_EQ(from_pfb->size(), from_font->size());
    for (auto [name, glyph] : *from_font) {
        glyph.advance = std::lround(glyph.advance * c.scale);
        for (std::vector<long> &point : glyph.points) {
            point[0] = std::lround(point[0] * c.scale);
            point[1] = std::lround(point[1] * c.scale);
        }
        ASSERT_TRUE(from_pfb->count(name)) << name;
        const test_support::glyph_outline &written = from_pfb->at(name);
        EXPECT_EQ(written.advance, glyph.advance) << name;
        EXPECT_TRUE(agree(contours(written), contours(glyph), c.scale == 1 ? 0 : 1))
            << name << ": " << test_support::outline_text(written) << " from the font "
            << test_support::outline_text(glyph);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Fonts, Type1Outlines,
                         ::testing::Values(outline_case{"every_operator", "hinted.otf", 1},
                                           outline_case{"other_units", "scaled.otf", 1000 / 2048.0},
                                           outline_case{"with_layout_tables", "classes.otf", 1},
                                           outline_case{"own_encoding", "encoded.otf", 1}),
                         test_support::case_name{});

}  // namespace
