// Glyphs of real font programs as a driver selects them: by name, by the program's own
// encoding, and by the names the converter gives glyphs without names.
#include "fontfile/font_glyphs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace metrix {
namespace {

std::unique_ptr<font_glyphs> open_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    std::unique_ptr<font_glyphs> glyphs = font_glyphs::open(bytes, error);
    EXPECT_TRUE(glyphs) << path << ": " << error;
    return glyphs;
}

#ifdef METRIX_READS_FONT_FILES

TEST(font_glyphs, a_type1_program_by_name_and_by_its_own_encoding) {
    auto g = open_file("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind(), font_glyphs::type1);
    EXPECT_EQ(g->postscript_name(), "NimbusRoman-Regular");
    EXPECT_GT(g->glyph_of("A"), 0);
    EXPECT_EQ(g->glyph_of("NoSuchGlyph"), -1);
    EXPECT_EQ(g->glyph_of("uni0041"), -1);  // a Type 1 program has its names only
    std::array<std::string, 256> own = g->own_encoding();
    EXPECT_EQ(own[65], "A");
    EXPECT_EQ(own[0341], "AE");  // StandardEncoding
    EXPECT_EQ(own[0], "");
    EXPECT_NEAR(g->advance_of(g->glyph_of("A")), 722, 1);
}

TEST(font_glyphs, a_truetype_program_by_name_and_by_code_point_names) {
    auto g = open_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind(), font_glyphs::truetype);
    int a = g->glyph_of("A");
    EXPECT_GT(a, 0);
    EXPECT_EQ(g->glyph_of("uni0041"), a);
    EXPECT_EQ(g->glyph_of("NoSuchGlyph"), -1);
    EXPECT_EQ(g->glyph_of("uniZZZZ"), -1);
    // No encoding of its own: StandardEncoding over its glyph names, as the converter codes it.
    EXPECT_EQ(g->own_encoding()[0341], "AE");
}

TEST(font_glyphs, an_opentype_program_with_cff_outlines) {
    auto g = open_file("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind(), font_glyphs::opentype_cff);
    EXPECT_GT(g->glyph_of("A"), 0);
    EXPECT_EQ(g->glyph_of("NoSuchGlyph"), -1);
}

#endif

TEST(font_glyphs, what_is_no_font_is_refused) {
    std::vector<uint8_t> bytes = {'n', 'o', ' ', 'f', 'o', 'n', 't'};
    std::string error;
    EXPECT_FALSE(font_glyphs::open(bytes, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace metrix
