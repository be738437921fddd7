// The files a proof reads besides TeX's own: map lines as drivers read them, the map files
// along the font-map path, and PostScript encoding files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "files.h"
#include "proof/encoding_file.h"
#include "proof/map_lines.h"

namespace metrix {
namespace {

struct map_case {
    const char *what;
    const char *line;
    const char *tfm, *ps_name, *special, *encoding, *font_file;
    double slant, extend;
};

const map_case map_cases[] = {
    {"name only", "nrr NimbusRoman-Regular", "nrr", "NimbusRoman-Regular", "", "", "", 0, 1},
    {"encoding and program",
     "nrl1 NimbusRoman-Regular \" MetrixLatinOne ReEncodeFont \" <latin1.enc <NimbusRoman.pfb",
     "nrl1", "NimbusRoman-Regular", " MetrixLatinOne ReEncodeFont ", "latin1.enc",
     "NimbusRoman.pfb", 0, 1},
    {"slant and extend", "x Y \" .167 SlantFont 0.85 ExtendFont \" <Y.pfb", "x", "Y",
     " .167 SlantFont 0.85 ExtendFont ", "", "Y.pfb", 0.167, 0.85},
    {"program first, with <<", "dvs DejaVuSans <<DejaVuSans.ttf <[t1.enc", "dvs", "DejaVuSans", "",
     "t1.enc", "DejaVuSans.ttf", 0, 1},
    {"separate angle bracket", "a B < B.pfb <[ t.enc", "a", "B", "", "t.enc", "B.pfb", 0, 1},
    {"tabs and carriage return", "a\tB\t<B.pfa\r", "a", "B", "", "", "B.pfa", 0, 1},
};

class map_line : public ::testing::TestWithParam<map_case> {};

TEST_P(map_line, is_read_as_drivers_read_it) {
    const map_case &c = GetParam();
    std::optional<map_entry> e = parse_map_line(c.line);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->tfm, c.tfm);
    EXPECT_EQ(e->ps_name, c.ps_name);
    EXPECT_EQ(e->special, c.special);
    EXPECT_EQ(e->encoding_file, c.encoding);
    EXPECT_EQ(e->font_file, c.font_file);
    EXPECT_DOUBLE_EQ(e->slant, c.slant);
    EXPECT_DOUBLE_EQ(e->extend, c.extend);
}

INSTANTIATE_TEST_SUITE_P(lines, map_line, ::testing::ValuesIn(map_cases),
                         test_support::case_name());

TEST(map_line, comments_and_blank_lines_are_no_entries) {
    for (const char *line : {"% a comment", "  # another", "* and", "; one more", "", "  \r"}) {
        EXPECT_FALSE(parse_map_line(line)) << line;
    }
}

TEST(map_files, are_found_in_the_directories_of_the_path_and_below_a_double_slash) {
    test_support::temp_tree tree;
    tree.write("top/a.map", "x X\n");
    tree.write("top/sub/b.map", "y Y\n% comment\nx Other\n");
    tree.write("top/sub/notes.txt", "x Txt\n");
    tree.write("flat/c.map", "x Flat\n");
    tree.write("flat/deeper/d.map", "x Deeper\n");
    std::string path = tree.path("top") + "//;" + tree.path("flat") + ";!!" + tree.path("nothere");
    std::vector<std::string> files = map_files_along(path);
    EXPECT_EQ(files, (std::vector<std::string>{tree.path("top/a.map"), tree.path("top/sub/b.map"),
                                               tree.path("flat/c.map")}));
    std::vector<map_entry> x = map_entries_for("x", files);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[0].ps_name, "X");
    EXPECT_EQ(x[0].map_file, tree.path("top/a.map"));
    EXPECT_EQ(x[1].ps_name, "Other");
    EXPECT_EQ(x[2].ps_name, "Flat");
}

std::string vector_of(int names) {
    std::string text = "% the test vector\n/TestEncoding [\n";
    for (int i = 0; i < names; ++i) {
        text += i == 65 ? "/A " : i == 66 ? "/B% a comment\n" : "/.notdef ";
    }
    return text + "] def\n";
}

TEST(encoding_file, names_the_glyph_of_each_code) {
    std::string error;
    std::optional<encoding_vector_file> enc = parse_encoding_file(vector_of(256), error);
    ASSERT_TRUE(enc) << error;
    EXPECT_EQ(enc->name, "TestEncoding");
    EXPECT_EQ(enc->glyphs[65], "A");
    EXPECT_EQ(enc->glyphs[66], "B");
    EXPECT_EQ(enc->glyphs[67], ".notdef");
}

TEST(encoding_file, refuses_a_vector_of_another_length_or_unclosed) {
    std::string error;
    EXPECT_FALSE(parse_encoding_file(vector_of(255), error));
    EXPECT_EQ(error, "its vector holds 255 names, not 256");
    std::string open = vector_of(256);
    open.erase(open.find(']'));
    EXPECT_FALSE(parse_encoding_file(open, error));
    EXPECT_EQ(error, "its vector is not closed with ]");
}

}  // namespace
}  // namespace metrix
