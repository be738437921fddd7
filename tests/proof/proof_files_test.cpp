// What the proof reads besides TeX's files: the transformation of a map line, and PostScript
// encoding files by code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "proof/encoding_file.h"
#include "proof/map_lines.h"

namespace metrix {
namespace {

// What read_transform must make of `line`; slant 0 and extend 1 are the values of a line that sets
// neither.
struct transform_case {
    const char *what;
    const char *line;
    double slant, extend;
};

// Only operators inside the double quotes count, so the last line keeps 0 and 1 in spite of its
// .3. In the fourth, SlantFont has no number before it and leaves slant at 0, while the 2 still
// goes to ExtendFont.
const transform_case transform_cases[] = {
    {"none", "nrr NimbusRoman-Regular", 0, 1},
    {"slant", "x Y \" .167 SlantFont \" <Y.pfb", 0.167, 1},
    {"slant and extend", "x Y \" .167 SlantFont 0.85 ExtendFont TeXBase1Encoding ReEncodeFont \"",
     0.167, 0.85},
    {"operator without number", "x Y \"SlantFont 2 ExtendFont\"", 0, 2},
    {"outside the quotes", "x Y .3 SlantFont", 0, 1},
};

class map_transform : public ::testing::TestWithParam<transform_case> {};

TEST_P(map_transform, takes_the_number_before_each_operator) {
    const transform_case &c = GetParam();
    map_entry e{*doctor::parse_map_line(c.line), "test.map"};
    read_transform(e);
    EXPECT_DOUBLE_EQ(e.slant, c.slant);
    EXPECT_DOUBLE_EQ(e.extend, c.extend);
}

INSTANTIATE_TEST_SUITE_P(lines, map_transform, ::testing::ValuesIn(transform_cases),
                         test_support::case_name());

std::string vector_of(int names) {
    std::string text = "% the test vector\n/TestEncoding [\n";
    for (int i = 0; i < names; ++i) {
        // A comment follows /B directly and runs to the line end: the parser must neither join it
        // to the name nor lose the entry for 67.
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
    // Erasing from the bracket to the end leaves all 256 names in place, so the count is right and
    // only the missing ] can cause the refusal.
    open.erase(open.find(']'));
    EXPECT_FALSE(parse_encoding_file(open, error));
    EXPECT_EQ(error, "its vector is not closed with ]");
}

}  // namespace
}  // namespace metrix
