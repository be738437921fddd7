// Font files as input: the AFM that small fonts of our own stand for, damaged tables, files
// that cannot be read, and whole conversions of font files against those of their AFM text.
#include <gtest/gtest.h>

#include <cstring>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "metrix/font_file.h"
#include "metrix_in_helpers.h"
#include "resource_limits.h"

namespace {

using test_support::temp_tree;
using bytes = std::vector<uint8_t>;
using names = std::vector<std::string>;

std::string font_path(const std::string &name) {
    return std::string(TROVE_TEST_FONT_DIR) + "/" + name;
}

#ifdef METRIX_READS_FONT_FILES

bytes font_bytes(const std::string &name) {
    std::string text = test_support::read_file(font_path(name));
    return bytes(text.begin(), text.end());
}

struct afm_case {
    const char *what;
    const char *font;
    const char *afm;
};

void PrintTo(const afm_case &c, std::ostream *os) {
    *os << c.what;
}

class FontFileAfm : public ::testing::TestWithParam<afm_case> {};

TEST_P(FontFileAfm, IsTheAfmItsTablesStandFor) {
    const afm_case &c = GetParam();
    metrix::font_file_result r = metrix::read_font_bytes(font_bytes(c.font), c.font);
    ASSERT_TRUE(r.metrics) << r.error;
    EXPECT_EQ(metrix::afm_text(*r.metrics), c.afm);
    EXPECT_TRUE(r.warnings.empty());
}

// classes.otf: kerns of glyph pairs, class pairs and an extension lookup (see the layout
// tests), ligatures of liga with an extension lookup; OS/2 x-height and italic angle; the
// standard encoding by glyph name; o's curve tops at 225 between control points at 300.
const char *const classes_afm =
    "StartFontMetrics 2.0\n"
    "FontName Classes-Test\n"
    "ItalicAngle -12.25\n"
    "IsFixedPitch false\n"
    "XHeight 455\n"
    "EncodingScheme AdobeStandardEncoding\n"
    "StartCharMetrics 14\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 86 ; WX 650 ; N V ; B -20 -10 660 700 ;\n"
    "C 65 ; WX 667 ; N A ; B 10 0 657 700 ;\n"
    "C 84 ; WX 500 ; N T ; B 20 0 480 700 ;\n"
    "C 111 ; WX 400 ; N o ; B 50 0 350 225 ;\n"
    "C 120 ; WX 500 ; N x ; B 0 0 450 460 ;\n"
    "C 102 ; WX 500 ; N f ; B 0 0 0 0 ; L i fi ; L l fl ;\n"
    "C 105 ; WX 500 ; N i ; B 0 0 0 0 ;\n"
    "C 108 ; WX 500 ; N l ; B 0 0 0 0 ;\n"
    "C 174 ; WX 500 ; N fi ; B 0 0 0 0 ;\n"
    "C 175 ; WX 500 ; N fl ; B 0 0 0 0 ;\n"
    "C -1 ; WX 500 ; N f_f_i ; B 0 0 0 0 ;\n"
    "C -1 ; WX 500 ; N fi.alt ; B 0 0 0 0 ;\n"
    "C -1 ; WX 500 ; N T_o ; B 0 0 0 0 ;\n"
    "EndCharMetrics\n"
    "StartKernData\n"
    "StartKernPairs 5\n"
    "KPX V A 40\n"
    "KPX A V -85\n"
    "KPX A o -30\n"
    "KPX T V -30\n"
    "KPX T o -30\n"
    "EndKernPairs\n"
    "EndKernData\n"
    "EndFontMetrics\n";

const char *const classes_afm_without_kerns_start =
    "StartFontMetrics 2.0\n"
    "FontName Classes-Test\n";

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontFileAfm,
    ::testing::Values(
        afm_case{"CFF with layout tables", "classes.otf", classes_afm},
        // The font's own Encoding: its codes (gamma has none), FontSpecific. No glyph x and
        // no OS/2 x-height: no XHeight.
        afm_case{"CFF with its own encoding", "encoded.otf",
                 "StartFontMetrics 2.0\n"
                 "FontName Encoded-Test\n"
                 "ItalicAngle 0.0\n"
                 "IsFixedPitch false\n"
                 "EncodingScheme FontSpecific\n"
                 "StartCharMetrics 4\n"
                 "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
                 "C 97 ; WX 631 ; N alpha ; B 40 -15 600 500 ;\n"
                 "C 98 ; WX 549 ; N beta ; B 0 0 0 0 ;\n"
                 "C -1 ; WX 411 ; N gamma ; B 0 0 0 0 ;\n"
                 "EndCharMetrics\n"
                 "EndFontMetrics\n"},
        // 2048 units per em, rounded half away from zero (-128 is -62.5); the quadratic
        // curve of o tops at 150 of 300; XHeight from glyph x; legacy kerns, A o (1 unit)
        // rounded to nothing.
        afm_case{"TrueType with a kern table", "basic.ttf",
                 "StartFontMetrics 2.0\n"
                 "FontName Basic-Test\n"
                 "ItalicAngle 0.0\n"
                 "IsFixedPitch false\n"
                 "XHeight 547\n"
                 "EncodingScheme AdobeStandardEncoding\n"
                 "StartCharMetrics 5\n"
                 "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
                 "C 65 ; WX 600 ; N A ; B 0 0 586 684 ;\n"
                 "C 86 ; WX 635 ; N V ; B 10 -63 625 684 ;\n"
                 "C 120 ; WX 537 ; N x ; B 15 0 522 547 ;\n"
                 "C 111 ; WX 488 ; N o ; B -63 0 209 73 ;\n"
                 "EndCharMetrics\n"
                 "StartKernData\n"
                 "StartKernPairs 3\n"
                 "KPX A V -63\n"
                 "KPX V A -49\n"
                 "KPX o A 125\n"
                 "EndKernPairs\n"
                 "EndKernData\n"
                 "EndFontMetrics\n"},
        // GPOS has feature kern: the kern table does not count.
        afm_case{"TrueType with GPOS and a kern table", "both.ttf",
                 "StartFontMetrics 2.0\n"
                 "FontName Both-Test\n"
                 "ItalicAngle 0.0\n"
                 "IsFixedPitch false\n"
                 "EncodingScheme AdobeStandardEncoding\n"
                 "StartCharMetrics 5\n"
                 "C 32 ; WX 500 ; N space ; B 0 0 0 0 ;\n"
                 "C 65 ; WX 500 ; N A ; B 0 0 0 0 ;\n"
                 "C 86 ; WX 500 ; N V ; B 0 0 0 0 ;\n"
                 "C 120 ; WX 500 ; N x ; B 0 0 0 0 ;\n"
                 "C 111 ; WX 500 ; N o ; B 0 0 0 0 ;\n"
                 "EndCharMetrics\n"
                 "StartKernData\n"
                 "StartKernPairs 2\n"
                 "KPX A V -125\n"
                 "KPX o x 250\n"
                 "EndKernPairs\n"
                 "EndKernData\n"
                 "EndFontMetrics\n"},
        // No glyph names: uniXXXX from the cmap (u and five digits beyond the BMP), else
        // glyphN; no PostScript name: the file's base name; XHeight from the glyph of x.
        afm_case{"TrueType without glyph names", "unnamed.ttf",
                 "StartFontMetrics 2.0\n"
                 "FontName unnamed\n"
                 "ItalicAngle 0.0\n"
                 "IsFixedPitch true\n"
                 "XHeight 480\n"
                 "EncodingScheme AdobeStandardEncoding\n"
                 "StartCharMetrics 4\n"
                 "C -1 ; WX 600 ; N uni0041 ; B 0 0 600 700 ;\n"
                 "C -1 ; WX 600 ; N uni0078 ; B 50 0 550 480 ;\n"
                 "C -1 ; WX 600 ; N u1D400 ; B 0 0 0 0 ;\n"
                 "C -1 ; WX 600 ; N glyph4 ; B 0 0 0 0 ;\n"
                 "EndCharMetrics\n"
                 "EndFontMetrics\n"}),
    test_support::case_name());

// The offset of table `tag` in a font file's bytes.
size_t table_offset(const bytes &font, const char *tag) {
    size_t count = font[4] << 8 | font[5];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *record = font.data() + 12 + 16 * i;
        if (std::memcmp(record, tag, 4) == 0)
            return static_cast<size_t>(record[8]) << 24 | record[9] << 16 | record[10] << 8 |
                   record[11];
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

/// The font with the 16-bit field `at` of table `tag` set to `value`.
bytes damaged(const char *font, const char *tag, size_t at, int value) {
    bytes b = font_bytes(font);
    size_t offset = table_offset(b, tag) + at;
    b[offset] = static_cast<uint8_t>(value >> 8);
    b[offset + 1] = static_cast<uint8_t>(value);
    return b;
}

struct damage_case {
    const char *what;
    bytes font;
    const char *name;
    const char *warning;
    std::vector<const char *> lost;  // lines of the whole AFM that the damage takes away
    const char *found = "";          // lines that take the place of the first lost ones
};

void PrintTo(const damage_case &c, std::ostream *os) {
    *os << c.what;
}

class DamagedTable : public ::testing::TestWithParam<damage_case> {};

TEST_P(DamagedTable, IsLeftOutWithAWarning) {
    const damage_case &c = GetParam();
    metrix::font_file_result whole = metrix::read_font_bytes(font_bytes(c.name), c.name);
    metrix::font_file_result r = metrix::read_font_bytes(c.font, c.name);
    ASSERT_TRUE(r.metrics) << r.error;
    EXPECT_EQ(r.warnings, names{c.warning});
    std::string expected = metrix::afm_text(*whole.metrics);
    for (const char *line : c.lost) {
        size_t at = expected.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        expected.replace(at, std::strlen(line), line == c.lost.front() ? c.found : "");
    }
    EXPECT_EQ(metrix::afm_text(*r.metrics), expected);
}

const std::vector<const char *> classes_kern_lines = {
    "StartKernData\nStartKernPairs 5\nKPX V A 40\nKPX A V -85\nKPX A o -30\nKPX T V -30\n"
    "KPX T o -30\nEndKernPairs\nEndKernData\n"};

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedTable,
    ::testing::Values(
        damage_case{"GPOS lookup list beyond the table", damaged("classes.otf", "GPOS", 8, 0xFFF0),
                    "classes.otf",
                    "GPOS table of classes.otf is damaged (data beyond the end of the table); "
                    "its kerns are left out",
                    classes_kern_lines},
        // Left out, the GPOS table gives way to the kern table, as in a font without it.
        damage_case{"GPOS of unknown version before a kern table",
                    damaged("both.ttf", "GPOS", 0, 3),
                    "both.ttf",
                    "GPOS table of both.ttf is damaged (unknown table version); its kerns are "
                    "left out",
                    {"KPX A V -125\nKPX o x 250\n"},
                    "KPX A V -63\nKPX V A -49\n"},
        // Glyph A's outline claims 32767 contours: its width stays, its box is empty.
        damage_case{"glyph outline that cannot be read",
                    damaged("basic.ttf", "glyf", 0, 0x7FFF),
                    "basic.ttf",
                    "1 glyph outline of basic.ttf cannot be read; its box is left empty",
                    {"C 65 ; WX 600 ; N A ; B 0 0 586 684 ;\n"},
                    "C 65 ; WX 600 ; N A ; B 0 0 0 0 ;\n"},
        damage_case{"GSUB of unknown version",
                    damaged("classes.otf", "GSUB", 0, 7),
                    "classes.otf",
                    "GSUB table of classes.otf is damaged (unknown table version); its ligatures "
                    "are left out",
                    {" L i fi ; L l fl ;"}},
        damage_case{"kern table with too many pairs",
                    damaged("basic.ttf", "kern", 10, 4000),
                    "basic.ttf",
                    "kern table of basic.ttf is damaged (kern pairs beyond the end of the "
                    "table); its kerns are left out",
                    {"StartKernData\nStartKernPairs 3\nKPX A V -63\nKPX V A -49\nKPX o A 125\n"
                     "EndKernPairs\nEndKernData\n"}}),
    test_support::case_name());

struct fatal_case {
    const char *what;
    bytes font;
    const char *name;
    const char *error;
};

void PrintTo(const fatal_case &c, std::ostream *os) {
    *os << c.what;
}

bytes text_bytes(const std::string &text) {
    return bytes(text.begin(), text.end());
}

bytes file_bytes(const std::string &path) {
    return text_bytes(test_support::read_file(path));
}

class UnreadableFontFile : public ::testing::TestWithParam<fatal_case> {};

TEST_P(UnreadableFontFile, IsFatal) {
    const fatal_case &c = GetParam();
    metrix::font_file_result r = metrix::read_font_bytes(c.font, c.name);
    EXPECT_FALSE(r.metrics);
    EXPECT_EQ(r.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFontFile,
    ::testing::Values(
        fatal_case{"AFM text", text_bytes("StartFontMetrics 2.0\n"), "dir/a.ttf",
                   "! FreeType cannot read font file dir/a.ttf (invalid stream operation)"},
        fatal_case{"empty file", {}, "a.otf", "! font file a.otf is empty"},
        fatal_case{"collection", text_bytes(std::string("ttcf\0\1\0\0", 8)), "c.ttf",
                   "! c.ttf is a font collection; metrix reads single font files"},
        fatal_case{"Type 1 font",
                   file_bytes("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"), "t.otf",
                   "! t.otf is not an OpenType or TrueType font"},
        fatal_case{"only .notdef", font_bytes("notdef.ttf"), "notdef.ttf",
                   "! font file notdef.ttf has no glyphs"}),
    test_support::case_name());

// ---- whole conversions ------------------------------------------------------------------------

metrix_in_test::child_result run_in(const temp_tree &dir, const names &args,
                                    const std::map<std::string, std::string> &env = {}) {
    return metrix_in_test::run_metrix(dir.root(), args, env);
}

std::string without_title(std::string vpl) {
    return vpl.substr(vpl.find('\n') + 1);
}

struct conversion_case {
    const char *what;
    const char *font;
    names options;
    std::map<int, std::string> encoding = {};  // of uni.enc, when the options name it
};

void PrintTo(const conversion_case &c, std::ostream *os) {
    *os << c.what;
}

class FontFileConversion : public ::testing::TestWithParam<conversion_case> {};

// Converts the font file `font` with these bytes and the AFM text that read_font_bytes gives
// for them, with the options and "out": the same outputs, with the font file named at the end
// of the map line, and the same messages after the font's own `warnings`.
void expect_conversion_of_afm(const std::string &font, const bytes &data, const names &options,
                              const std::map<int, std::string> &encoding,
                              const std::string &warnings = "") {
    std::string afm = font.substr(0, font.rfind('.')) + ".afm";
    temp_tree from_font, from_afm;
    from_font.write(font, std::string(data.begin(), data.end()));
    metrix::font_file_result read = metrix::read_font_bytes(data, font);
    ASSERT_TRUE(read.metrics);
    from_afm.write(afm, metrix::afm_text(*read.metrics));
    for (const temp_tree *dir : {&from_font, &from_afm})
        dir->write("uni.enc", metrix_in_test::encoding_text("Uni", encoding));
    names font_args{font}, afm_args{afm};
    for (const std::string &o : options) {
        font_args.push_back(o);
        afm_args.push_back(o);
    }
    font_args.push_back("out");
    afm_args.push_back("out");
    auto by_font = run_in(from_font, font_args);
    auto by_afm = run_in(from_afm, afm_args);
    ASSERT_EQ(by_afm.status, 0) << by_afm.err;
    EXPECT_EQ(by_font.status, 0);
    EXPECT_EQ(by_font.err, warnings + by_afm.err);
    // A CFF font is printed from the Type 1 program made of it, a TrueType font from its file.
    std::string program = font.ends_with(".otf") ? read.metrics->font_name + ".pfb" : font;
    EXPECT_EQ(by_font.out, by_afm.out.substr(0, by_afm.out.size() - 1) + " <" + program + "\n");
    EXPECT_EQ(from_font.read("out.tfm"), from_afm.read("out.tfm"));
    EXPECT_EQ(without_title(from_font.read("out.vpl")), without_title(from_afm.read("out.vpl")));
}

// The conversion of a font file is that of the AFM text it stands for. Without -e and -s the
// boxes are read only as the steps need them; with them, at once.
TEST_P(FontFileConversion, IsThatOfItsAfm) {
    const conversion_case &c = GetParam();
    expect_conversion_of_afm(c.font, font_bytes(c.font), c.options, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontFileConversion,
    ::testing::Values(conversion_case{"CFF with layout tables", "classes.otf", {"-v", "out"}},
                      conversion_case{"CFF slanted and extended with small caps",
                                      "classes.otf",
                                      {"-s", ".2", "-e", "1.1", "-V", "out"}},
                      conversion_case{"CFF with its own encoding", "encoded.otf", {"-v", "out"}},
                      conversion_case{"TrueType with a kern table", "basic.ttf", {"-v", "out"}},
                      // Fixed pitch: the ligatures of the AFM text are not read.
                      conversion_case{"CFF of fixed pitch", "mono.otf", {"-v", "out"}},
                      // Names without standard codes: an encoding gives them codes.
                      conversion_case{"TrueType without glyph names",
                                      "unnamed.ttf",
                                      {"-T", "uni.enc", "-v", "out"},
                                      {{65, "uni0041"}, {120, "uni0078"}}}),
    test_support::case_name());

// A glyph's box is read when a step first needs it: an outline that cannot be read is told of
// then, once, however often its box is read, and not at all where no output needs it.
// Each of 6000 glyphs kerned with every other by one class subtable: 36 million pairs, of
// which only those of the 52 letters, the glyphs that take codes, can reach the virtual font.
// All of them would not fit the memory the run is given.
TEST(FontFileRun, ClassKerningOfEveryGlyphKeepsThePairsThatCanReachTheOutput) {
    if (!test_support::resource_limits)
        GTEST_SKIP() << test_support::no_resource_limits;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space";
#endif
    temp_tree dir;
    dir.write("allpairs.ttf", test_support::read_file(font_path("allpairs.ttf")));
    metrix_in_test::child_result r =
        metrix_in_test::run_metrix(dir.root(), {"allpairs.ttf", "-v", "out"}, {}, [] {
#ifndef _WIN32
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
            setrlimit(RLIMIT_AS, &limit);
#endif
        });
    ASSERT_EQ(r.status, 0) << r.err;
    std::string vpl = dir.read("out.vpl");
    size_t kerns = 0;
    for (size_t at = vpl.find("(KRN "); at != std::string::npos; at = vpl.find("(KRN ", at + 1))
        ++kerns;
    EXPECT_EQ(kerns, 52u * 52u);
    EXPECT_NE(vpl.find("(LABEL C A)\n   (KRN C z R -50)\n   (KRN C y R -50)"), std::string::npos);
}

// A stream that never ends is refused once it is larger than any font, before memory or time
// run out.
TEST(FontFileRun, AFileThatNeverEndsIsRefused) {
    if (test_support::on_win32)
        GTEST_SKIP() << "Windows has no /dev/zero";
    temp_tree dir;
    std::filesystem::create_symlink("/dev/zero", dir.path("zero.otf"));
    metrix_in_test::child_result r = run_in(dir, {"zero.otf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "! font file zero.otf is larger than 256 MB, more than any font holds");
    EXPECT_EQ(dir.names(), (names{"zero.otf"}));
}

TEST(FontFileRun, UnreadableOutlineIsToldOfWhereItsBoxIsNeeded) {
    bytes font = damaged("basic.ttf", "glyf", 0, 0x7FFF);  // glyph A
    expect_conversion_of_afm("basic.ttf", font, {"-v", "out"}, {},
                             "outline of glyph A in basic.ttf cannot be read; its box is left "
                             "empty\n");
    expect_conversion_of_afm("basic.ttf", font, {"-T", "uni.enc", "-v", "out"},
                             {{86, "V"}, {111, "o"}});
}

// A large real font, whose boxes many steps read: the encoded characters, the accented ones
// for the heights, the capitals for the small capitals, S for the sharp s.
TEST(FontFileRun, LargeFontConvertsAsItsAfm) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    bytes font = file_bytes(path);
    if (font.empty())
        GTEST_SKIP() << path << " is not installed (fonts-dejavu-core)";
    expect_conversion_of_afm("DejaVuSans.ttf", font, {"-V", "out"}, {});
    // S is not in the raw font: the sharp s takes S's box before any step has read it.
    expect_conversion_of_afm("DejaVuSans.ttf", font, {"-p", "uni.enc", "-V", "out"},
                             {{97, "a"}, {223, "germandbls"}});
}

// The offset of glyph `glyph`'s outline in the glyf table.
size_t glyph_offset(const bytes &font, size_t glyph) {
    bool long_offsets = font[table_offset(font, "head") + 51] != 0;  // indexToLocFormat
    const uint8_t *loca = font.data() + table_offset(font, "loca");
    if (long_offsets) {
        const uint8_t *p = loca + 4 * glyph;
        return static_cast<size_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
    return 2 * static_cast<size_t>(loca[2 * glyph] << 8 | loca[2 * glyph + 1]);
}

// Glyph x of basic.ttf gives the XHeight, so its box is read with the font: damaged, it is
// told of then, and not again when a step reads its box.
TEST(FontFileRun, UnreadableOutlineOfXIsToldOfWithTheFont) {
    bytes whole = font_bytes("basic.ttf");
    bytes font = damaged("basic.ttf", "glyf", glyph_offset(whole, 4), 0x7FFF);
    const char *warning = "outline of glyph x in basic.ttf cannot be read; its box is left empty";
    metrix::font_file_result read = metrix::read_font_deferring_boxes(font, "basic.ttf");
    ASSERT_TRUE(read.metrics && read.boxes);
    EXPECT_FALSE(read.metrics->x_height);
    EXPECT_EQ(read.warnings, names{warning});
    std::string again;
    metrix::afm_box x = read.boxes->box(3, again);  // the C lines: space, A, V, x, o
    EXPECT_EQ((std::vector<int>{x.llx, x.lly, x.urx, x.ury}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(again, "");
    metrix::afm_box v = read.boxes->box(2, again);
    EXPECT_EQ((std::vector<int>{v.llx, v.lly, v.urx, v.ury}),
              (std::vector<int>{10, -63, 625, 684}));
    expect_conversion_of_afm("basic.ttf", font, {"-v", "out"}, {}, std::string(warning) + "\n");
}

TEST(FontFileSearch, UsesTheFormatOfTheSuffix) {
    temp_tree fonts, work;
    fonts.write("opentype/classes.otf", test_support::read_file(font_path("classes.otf")));
    fonts.write("truetype/basic.ttf", test_support::read_file(font_path("basic.ttf")));
    std::map<std::string, std::string> env = {{"OPENTYPEFONTS", fonts.path("opentype")},
                                              {"TTFONTS", fonts.path("truetype")},
                                              {"AFMFONTS", fonts.root() + "//"}};
    auto otf = run_in(work, {"classes.otf"}, env);
    EXPECT_EQ(otf.status, 0) << otf.err;
    EXPECT_EQ(otf.out, "classes Classes-Test <Classes-Test.pfb\n");
    auto ttf = run_in(work, {"basic.ttf"}, env);
    EXPECT_EQ(ttf.status, 0) << ttf.err;
    EXPECT_EQ(ttf.out, "basic Basic-Test <basic.ttf\n");
    EXPECT_EQ(work.names(), (names{"Classes-Test.pfb", "basic.tfm", "classes.tfm"}));
    // Each format's own path only: a TrueType name is not looked for among OpenType fonts.
    auto missing = run_in(work, {"classes.ttf"}, env);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, test_support::program_file_name("metrix") +
                               ": fatal: truetype fonts file `classes.ttf' not found.\n");
}

// Installed into a tree (-a), a CFF font's Type 1 program goes under the tree's Type 1 fonts,
// the same program that a run without -a writes beside the TFM file, and the map line names it.
TEST(FontFileRun, InstalledCffFontGoesInAsItsType1Program) {
    temp_tree dir, tree, work;
    dir.write("classes.otf", test_support::read_file(font_path("classes.otf")));
    std::map<std::string, std::string> env = {{"TEXMFHOME", tree.root()},
                                              {"OPENTYPEFONTS", dir.root()}};
    auto r = run_in(work, {"classes.otf", "-a"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "classes Classes-Test <Classes-Test.pfb\n");
    ASSERT_EQ(run_in(work, {"classes.otf"}, env).status, 0);
    EXPECT_EQ(tree.read("fonts/type1/metrix/Classes-Test/Classes-Test.pfb"),
              work.read("Classes-Test.pfb"));
    EXPECT_EQ(tree.read("fonts/map/dvips/metrix/metrix.map"), r.out);
}

TEST(FontFileRun, DamagedTableIsAWarningInTheConvertersStyle) {
    temp_tree dir;
    bytes font = damaged("classes.otf", "GPOS", 8, 0xFFF0);
    dir.write("classes.otf", std::string(font.begin(), font.end()));
    auto r = run_in(dir, {"classes.otf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "GPOS table of classes.otf is damaged (data beyond the end of the table); its kerns "
              "are left out\n");
    EXPECT_EQ(r.out, "classes Classes-Test <Classes-Test.pfb\n");
}

// A CFF font that no Type 1 font can hold ends the run as any fatal error does: nothing is
// written, the TFM file neither.
TEST(FontFileRun, CidKeyedFontEndsTheRunWithNothingWritten) {
    temp_tree dir;
    dir.write("cid.otf", test_support::read_file(font_path("cid.otf")));
    auto r = run_in(dir, {"cid.otf", "-v", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "! font file cid.otf holds a CID-keyed CFF font, which metrix cannot write as a "
              "Type 1 font; convert a name-keyed font\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.names(), (names{"cid.otf"}));
}

// Damaged charstrings are warnings: the run goes on, and the Type 1 font draws those glyphs
// empty.
TEST(FontFileRun, DamagedCharstringsAreWarnings) {
    temp_tree dir;
    dir.write("damaged.otf", test_support::read_file(font_path("damaged.otf")));
    auto r = run_in(dir, {"damaged.otf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "damaged Damaged-Test <Damaged-Test.pfb\n");
    EXPECT_NE(r.err.find("glyph overflow of damaged.otf has a damaged charstring (stack overflow "
                         "(more than 48 operands)); it is drawn empty\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.names(), (names{"Damaged-Test.pfb", "damaged.otf", "damaged.tfm"}));
}

TEST(FontFileRun, UnreadableFileEndsTheRunWithNothingWritten) {
    temp_tree dir;
    dir.write("c.ttf", std::string("ttcf\0\1\0\0", 8));
    auto r = run_in(dir, {"c.ttf", "-v", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! c.ttf is a font collection; metrix reads single font files\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.names(), (names{"c.ttf"}));
}

#else  // METRIX_READS_FONT_FILES

TEST(FontFileRun, BuildWithoutFreeTypeSaysItReadsNoFontFiles) {
    temp_tree dir;
    dir.write("basic.ttf", test_support::read_file(font_path("basic.ttf")));
    auto r = metrix_in_test::run_metrix(dir.root(), {"basic.ttf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "! this build of metrix reads no font files (it was built without FreeType): "
              "basic.ttf; convert an AFM file instead\n");
    EXPECT_EQ(dir.names(), (names{"basic.ttf"}));
}

#endif  // METRIX_READS_FONT_FILES

}  // namespace
