// What the checks read from text: map lines, encoding files, and the files that tell the
// engines which map files to read.
#include <gtest/gtest.h>

#include <ostream>

#include "case_name.h"
#include "doctor/encoding_file.h"
#include "doctor/engine_maps.h"
#include "doctor/map_line.h"

namespace {

using names = std::vector<std::string>;

// encodings and programs default to empty, so a case that expects no files can stop after ps, as
// names_only does. The test still compares both lists, so an unexpected file fails such a case.
struct map_line_case {
    std::string what, line;
    std::string tfm, ps;
    names encodings = {}, programs = {};
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of map_line_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const map_line_case &c, std::ostream *os) {
    *os << c.what;
}

class MapLine : public ::testing::TestWithParam<map_line_case> {};

TEST_P(MapLine, GivesItsNamesAndFiles) {
    const map_line_case &c = GetParam();
    std::optional<doctor::map_line> line = doctor::parse_map_line(c.line);
    // This has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tfm_name, c.tfm);
    EXPECT_EQ(line->ps_name, c.ps);
    EXPECT_EQ(line->encodings, c.encodings);
    EXPECT_EQ(line->programs, c.programs);
}

// In encoding_and_program the leading blanks, the quoted text and the final \r leave no trace in
// the result. A < inside quotes names no file, and a bare < or <[ at the end adds nothing. <[
// makes an encoding even of vector, which has no .enc ending. The 4 in place of a PostScript name
// is taken as font flags, so ps is empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, MapLine,
    ::testing::Values(
        map_line_case{"names_only", "ptmr NimbusRoman-Regular", "ptmr", "NimbusRoman-Regular"},
        map_line_case{"encoding_and_program",
                      "  tst Nimbus \" TestEnc ReEncodeFont \" <t.enc <Nimbus.pfb\r",
                      "tst",
                      "Nimbus",
                      {"t.enc"},
                      {"Nimbus.pfb"}},
        map_line_case{"blank_after_the_sign_and_whole_inclusion",
                      "a A < a.enc <<a.pfa",
                      "a",
                      "A",
                      {"a.enc"},
                      {"a.pfa"}},
        map_line_case{"bracket_names_an_encoding_of_any_name",
                      "b B <[vector <b.otf",
                      "b",
                      "B",
                      {"vector"},
                      {"b.otf"}},
        map_line_case{"no_postscript_name_and_font_flags",
                      "c 4 \"SlantFont\" <c.ttf",
                      "c",
                      "",
                      {},
                      {"c.ttf"}},
        map_line_case{"quoted_text_with_a_sign", "d D \" <x \" <d.t1", "d", "D", {}, {"d.t1"}},
        map_line_case{"a_sign_naming_nothing", "e E <[ <", "e", "E"}),
    test_support::case_name{});

// An empty optional, not an entry with empty names, is the answer for a line without a font.
TEST(MapLine, CommentsAndBlankLinesAreNoLines) {
    for (const char *text : {"", "   \t", "% c", "# c", "* c", "; c"})
        EXPECT_FALSE(doctor::parse_map_line(text)) << text;
}

// An empty error stands for success. The glyphs are compared in the failing cases too, so those
// fix what was read before the error.
struct encoding_case {
    std::string what, text;
    std::string error;
    names glyphs = {};
};

void PrintTo(const encoding_case &c, std::ostream *os) {
    *os << c.what;
}

class EncodingFile : public ::testing::TestWithParam<encoding_case> {};

TEST_P(EncodingFile, GivesEachGlyphOnceOrWhyItIsNone) {
    const encoding_case &c = GetParam();
    doctor::encoding_glyphs read = doctor::read_encoding_glyphs(c.text);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.names, c.glyphs);
}

// comments_and_repeats gives A and B: the % texts are skipped, .notdef is dropped and the second
// /A adds nothing. not_a_name stops at 65 and keeps the A before it.
INSTANTIATE_TEST_SUITE_P(
    Files, EncodingFile,
    ::testing::Values(
        encoding_case{"comments_and_repeats",
                      "% LIGKERN f i =: fi ;\n/E[/.notdef/A % one\n/B /A]def",
                      "",
                      {"A", "B"}},
        encoding_case{"no_name", "[ /A ] def", "it does not begin with a vector name and \"[\""},
        encoding_case{"no_bracket", "/E /A /B", "it does not begin with a vector name and \"[\""},
        encoding_case{"unclosed", "/E [ /A /B", "its vector has no \"]\"", {"A", "B"}},
        encoding_case{"not_a_name",
                      "/E [ /A 65 ] def",
                      "its vector holds 65, which is no glyph name",
                      {"A"}}),
    test_support::case_name{});

// metrix.map is expected twice, once for \pdfmapfile and once for the \special, so repeats are
// kept in text order. The - entry loads nothing, and neither does the last one, whose brace is not
// closed.
TEST(EngineMaps, StyleFilesLoadMapFilesUnderEitherEngine) {
    EXPECT_EQ(doctor::maps_loaded_by_style("\\ifpdf\\pdfmapfile{+metrix.map}\\fi\n"
                                           "\\pdfmapfile{=other.map}\\pdfmapfile{-gone.map}\n"
                                           "\\special{pdf:mapfile metrix.map}\n"
                                           "\\pdfmapfile{+broken.map"),
              (names{"metrix.map", "other.map", "metrix.map"}));
}

// The "#! Map" line counts as a comment, KanjiMap is passed over, and a Map without a file gives
// no pair. The second blank and the \r around b.map must not end up in the name.
TEST(EngineMaps, UpdmapConfigurationNamesMapFilesInMapAndMixedMapLines) {
    EXPECT_EQ(doctor::maps_named_by_updmap("# Map commented.map\n#! Map off.map\nMap a.map\n"
                                           "MixedMap  b.map\r\nKanjiMap k.map\nMap\n"),
              (std::vector<std::pair<std::string, std::string>>{{"Map", "a.map"},
                                                                {"MixedMap", "b.map"}}));
}

}  // namespace
