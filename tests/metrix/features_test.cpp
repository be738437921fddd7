// OpenType features as the converter's options (-f, -l) and --info: whole runs of the program
// on features.otf (see tests/fontfile/make_test_fonts.py), whose outputs are read back: the
// written encoding file, the map line, the raw TFM file with the strict reader and the VPL.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "metrix_in_helpers.h"
#include "texfont/tfm_reader.h"

namespace {

using test_support::temp_tree;
using names = std::vector<std::string>;

// Joins with a slash the test font directory, a string the build defines as TROVE_TEST_FONT_DIR,
// and a file name. The tests read the font from there and write a copy into a temporary tree, so
// runs and damaged bytes never touch the original.
std::string font_path(const std::string &name) {
    return std::string(TROVE_TEST_FONT_DIR) + "/" + name;
}

// Runs the program on the tree's root, so tests can pass bare file names as arguments and then
// look for the outputs through the same `dir`. `env` adds variables for that run; left out, it is
// an empty map.
metrix_in_test::child_result run_in(const temp_tree &dir, const names &args,
                                    const std::map<std::string, std::string> &env = {}) {
    return metrix_in_test::run_metrix(dir.root(), args, env);
}

// A directory holding features.otf.
struct font_dir {
    temp_tree dir;
    // The copy is made on construction, so a fresh font_dir holds exactly one file. Tests rely on
    // that when they compare the directory's full list of names after a run.
    font_dir() { dir.write("features.otf", test_support::read_file(font_path("features.otf"))); }
};

// features.otf's own encoding: its glyphs at their standard codes.
std::map<int, std::string> own_encoding() {
    // Code 174 is octal 256, which is why the expected tables below write the fi ligature as O
    // 256. The ligature of V V goes to octal 35 (29) instead, a code that is not in this map.
    return {{32, "space"}, {48, "zero"}, {49, "one"}, {65, "A"},  {86, "V"},   {97, "a"},
            {98, "b"},     {99, "c"},    {102, "f"},  {105, "i"}, {174, "fi"}, {225, "AE"}};
}

// An encoding file's vector name and its 256 names.
std::pair<std::string, names> read_vector(const std::string &text) {
    // First pass: cuts comments off line by line. Without a '%' find gives npos, and substr then
    // keeps the whole line. The added space stops the last word of one line from merging with the
    // first of the next.
    std::istringstream in(text);
    std::string line, tokens;
    while (std::getline(in, line))
        tokens += line.substr(0, line.find('%')) + " ";
    std::istringstream words(tokens);
    names all;
    for (std::string w; words >> w;)
        all.push_back(w);
    // A well-formed file has 260 words: the name, "[", 256 glyph names, "]" and "def", so the
    // names sit at indices 2 to 257. The size is tested first because the other tests index up to
    // 259. Any other shape gives an empty name and an empty list, which then fail the callers'
    // comparisons.
    if (all.size() != 260 || all[1] != "[" || all[258] != "]" || all[259] != "def")
        return {};
    names glyphs;
    // Word i holds the glyph of code i - 2: word 99 is code 97, "/a", stored as "a". substr(1)
    // drops the leading slash, as it does for the vector's name below.
    for (size_t i = 2; i < 258; ++i)
        glyphs.push_back(all[i].substr(1));
    return {all[0].substr(1), glyphs};
}

// The vector of the own encoding with `changed` codes naming other glyphs.
names vector_with(const std::map<int, std::string> &changed) {
    // Starts from 256 entries of .notdef, writes the own encoding and lastly the changes, so a
    // code in both maps ends with the changed name. For {{97, "a.sc"}}, code 97 becomes a.sc and
    // 98 stays b. Codes must lie in 0 to 255, since the indexing is not checked.
    names glyphs(256, ".notdef");
    for (const auto &[code, name] : own_encoding())
        glyphs[code] = name;
    for (const auto &[code, name] : changed)
        glyphs[code] = name;
    return glyphs;
}

// The VPL's lig/kern table, from "(LIGTABLE" to its closing line.
std::string ligtable(const std::string &vpl) {
    // Returns an empty string for a VPL without a lig/kern table. An expected table therefore has
    // to be written out in full, from this line to the closing one.
    size_t start = vpl.find("(LIGTABLE\n");
    if (start == std::string::npos)
        return "";
    // The search text is six characters long (newline, three spaces, parenthesis, newline), hence
    // the + 6: the result includes the closing line and its newline, as the expected literals do.
    // The indentation matters, because entries inside the table also end in a parenthesis.
    size_t end = vpl.find("\n   )\n", start);
    return vpl.substr(start, end + 6 - start);
}

// The width of the raw TFM file's character `code` in thousandths of the design size.
double tfm_width(const metrix::tfm_file &tfm, int code) {
    // The TFM file's character list starts at code bc, not at 0, so with bc 32 code 97 is entry
    // 65. A code below bc turns into a huge index, and at() then throws instead of reading another
    // character.
    const metrix::tfm_char &c = tfm.chars.at(static_cast<size_t>(code - tfm.counts.bc));
    // A character holds only an index into the shared width table. Widths there are fixed-point
    // numbers with 20 fraction bits, so 1 << 20 is the full design size: a stored 534774 gives
    // about 510.
    return tfm.widths.at(static_cast<size_t>(c.width_index)) * 1000.0 / (1 << 20);
}

#ifdef METRIX_READS_FONT_FILES

// One run and the outputs expected of it. `options` go between the font's name and the output
// names; `map_line` and `err` are the complete standard output and error, so an empty `err`
// demands a silent run. `changed` is looked at only when `encoding_file` is set, and `widths` need
// list only the codes worth checking.
struct feature_run {
    const char *what;
    names options;
    const char *map_line;
    const char *err;
    const char *encoding_file;           // written beside the TFM file; none: no file written
    std::map<int, std::string> changed;  // codes that name other glyphs than the font's own
    std::map<int, int> widths;           // of the raw TFM file, by code
    const char *ligtable;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const feature_run &c, std::ostream *os) {
    *os << c.what;
}

class FeatureRun : public ::testing::TestWithParam<feature_run> {};

// Checks one run from several sides: the map line, the messages, the encoding vector, the exact
// set of files, the widths in the TFM file and the lig/kern table in the VPL. A substitution must
// show up consistently in all of them: with smcp, code 97 is named a.sc, is 450 wide instead of
// 510, and kerns with b by -40 instead of -10.
TEST_P(FeatureRun, DrawsEachCodeWithItsSubstituteAndReEncodesTheFont) {
    const feature_run &c = GetParam();
    font_dir fonts;
    names args{"features.otf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The first "out" is the value of -v and gives out.vpl, the second names the font and gives
    // out.tfm.
    for (const char *word : {"-v", "out", "out"})
        args.push_back(word);
    auto r = run_in(fonts.dir, args);
    // ASSERT and not EXPECT: after a failed run there would be no output files for the checks
    // below to read.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.map_line);
    EXPECT_EQ(r.err, c.err);
    // The literal is already in byte order, with the capital F before the small letters. An added
    // encoding file breaks that order, so the list is sorted again before it is compared element
    // by element.
    names files{"Features-Test.pfb", "features.otf", "out.tfm", "out.vpl"};
    if (c.encoding_file) {
        files.push_back(c.encoding_file);
        std::sort(files.begin(), files.end());
        auto [vector, glyphs] = read_vector(fonts.dir.read(c.encoding_file));
        // The name inside the file has to match the file's own name, because the map line uses the
        // one before ReEncodeFont and the other after "<".
        EXPECT_EQ(vector + ".enc", c.encoding_file);
        EXPECT_EQ(glyphs, vector_with(c.changed));
    }
    // An exact comparison, so this also proves that no encoding file appears in the cases where
    // `encoding_file` is null.
    EXPECT_EQ(fonts.dir.names(), files);
    std::string error;
    std::optional<metrix::tfm_file> tfm = metrix::read_tfm_path(fonts.dir.path("out.tfm"), error);
    ASSERT_TRUE(tfm) << error;
    // One unit of the TFM's fixed-point widths is 1000 / 2^20, about 0.00095 thousandths, so the
    // tolerance of 0.001 forgives a rounding by one unit and hardly more.
    for (const auto &[code, width] : c.widths)
        EXPECT_NEAR(tfm_width(*tfm, code), width, 0.001) << "code " << code;
    EXPECT_EQ(ligtable(fonts.dir.read("out.vpl")), c.ligtable);
}

// The whole map line when no glyph is substituted: no ReEncodeFont and no encoding file. Cases
// whose -f has no effect on the glyphs expect it too.
const char *const plain_line = "out Features-Test <Features-Test.pfb\n";
const char *const smcp_line =
    "out Features-Test \" Features-Test-smcp ReEncodeFont \" <Features-Test-smcp.enc "
    "<Features-Test.pfb\n";
// The font's own kerns and ligatures: V V gives AE (at TeX text's octal 35), f i gives fi (at
// octal 256), as the built-in LIGKERN lines give it too.
const char *const own_ligtable =
    "(LIGTABLE\n"
    "   (LABEL C A)\n"
    "   (KRN C V R -80)\n"
    "   (STOP)\n"
    "   (LABEL C V)\n"
    "   (LIG C V O 35)\n"
    "   (STOP)\n"
    "   (LABEL C a)\n"
    "   (KRN C b R -10)\n"
    "   (STOP)\n"
    "   (LABEL C f)\n"
    "   (LIG C i O 256)\n"
    "   (STOP)\n"
    "   )\n";
// The kerns of the small capitals, between the characters they draw; f i is the small
// capitals' ligature of smcp (fi draws fi.sc), not liga's, whose glyphs no code draws.
const char *const smcp_ligtable =
    "(LIGTABLE\n"
    "   (LABEL C A)\n"
    "   (KRN C a R -25)\n"
    "   (KRN C V R -80)\n"
    "   (STOP)\n"
    "   (LABEL C V)\n"
    "   (LIG C V O 35)\n"
    "   (STOP)\n"
    "   (LABEL C a)\n"
    "   (KRN C b R -40)\n"
    "   (STOP)\n"
    "   (LABEL C f)\n"
    "   (LIG C i O 256)\n"
    "   (STOP)\n"
    "   )\n";
// The built-in LIGKERN lines' f i, where the font gives no liga.
const char *const builtin_ligtable =
    "(LIGTABLE\n"
    "   (LABEL C f)\n"
    "   (LIG C i O 256)\n"
    "   (STOP)\n"
    "   )\n";
// Only the glyphs that smcp replaces: A, V, AE and the digits are absent and keep their names.
// Code 174 is listed because the fi glyph has a small capital form of its own.
const std::map<int, std::string> small_caps = {{97, "a.sc"},  {98, "b.sc"},  {99, "c.sc"},
                                               {102, "f.sc"}, {105, "i.sc"}, {174, "fi.sc"}};

// Neighbouring cases are best read against each other. Plain smcp kerns a with b by -40 and draws
// b 470 wide; with ss02 added, code 98 draws c, so the kern is -30 and the width 480. In the
// on-and-off case, width 600 at code 48 shows that onum is really off, since onum alone gives 560.
// The table for latn.DEU lacks V V because that language system lists no liga. Texts in `err` are
// compared in full, so the order of several messages counts.
INSTANTIATE_TEST_SUITE_P(
    Options, FeatureRun,
    ::testing::Values(
        feature_run{"no features", {}, plain_line, "", nullptr, {}, {{97, 510}}, own_ligtable},
        feature_run{"smcp",
                    {"-f", "smcp"},
                    smcp_line,
                    "",
                    "Features-Test-smcp.enc",
                    small_caps,
                    {{97, 450}, {98, 470}, {99, 430}, {174, 700}, {65, 700}},
                    smcp_ligtable},
        // Repeated -f and turning a feature off again; the same features give the same file.
        feature_run{"smcp with a feature turned on and off",
                    {"-f", "smcp,onum", "-f", "-onum"},
                    smcp_line,
                    "",
                    "Features-Test-smcp.enc",
                    small_caps,
                    {{97, 450}, {48, 600}},
                    smcp_ligtable},
        // ss02's lookups before and after smcp's: b ends as c, and a's kern with b is that of
        // a.sc with c. The file's name holds the features sorted, whatever their order.
        feature_run{
            "lookups in their order",
            {"-f", "ss02", "-f", "smcp"},
            "out Features-Test \" Features-Test-smcp-ss02 ReEncodeFont \" "
            "<Features-Test-smcp-ss02.enc <Features-Test.pfb\n",
            "",
            "Features-Test-smcp-ss02.enc",
            {{97, "a.sc"}, {98, "c"}, {99, "c.sc"}, {102, "f.sc"}, {105, "i.sc"}, {174, "fi.sc"}},
            {{97, 450}, {98, 480}, {99, 430}},
            "(LIGTABLE\n"
            "   (LABEL C A)\n"
            "   (KRN C a R -25)\n"
            "   (KRN C V R -80)\n"
            "   (STOP)\n"
            "   (LABEL C V)\n"
            "   (LIG C V O 35)\n"
            "   (STOP)\n"
            "   (LABEL C a)\n"
            "   (KRN C b R -30)\n"
            "   (STOP)\n"
            "   (LABEL C f)\n"
            "   (LIG C i O 256)\n"
            "   (STOP)\n"
            "   )\n"},
        feature_run{"single substitution of format 2",
                    {"-f", "onum"},
                    "out Features-Test \" Features-Test-onum ReEncodeFont \" "
                    "<Features-Test-onum.enc <Features-Test.pfb\n",
                    "",
                    "Features-Test-onum.enc",
                    {{48, "zero.osf"}, {49, "one.osf"}},
                    {{48, 560}, {49, 440}},
                    own_ligtable},
        feature_run{"first alternate",
                    {"-f", "salt"},
                    "out Features-Test \" Features-Test-salt ReEncodeFont \" "
                    "<Features-Test-salt.enc <Features-Test.pfb\n",
                    "",
                    "Features-Test-salt.enc",
                    {{97, "a.alt"}},
                    {{97, 530}},
                    // a.alt has no kerns of its own.
                    "(LIGTABLE\n"
                    "   (LABEL C A)\n"
                    "   (KRN C V R -80)\n"
                    "   (STOP)\n"
                    "   (LABEL C V)\n"
                    "   (LIG C V O 35)\n"
                    "   (STOP)\n"
                    "   (LABEL C f)\n"
                    "   (LIG C i O 256)\n"
                    "   (STOP)\n"
                    "   )\n"},
        feature_run{"inside an extension lookup",
                    {"-f", "ss01"},
                    "out Features-Test \" Features-Test-ss01 ReEncodeFont \" "
                    "<Features-Test-ss01.enc <Features-Test.pfb\n",
                    "",
                    "Features-Test-ss01.enc",
                    {{98, "b.alt"}},
                    {{98, 540}},
                    "(LIGTABLE\n"
                    "   (LABEL C A)\n"
                    "   (KRN C V R -80)\n"
                    "   (STOP)\n"
                    "   (LABEL C V)\n"
                    "   (LIG C V O 35)\n"
                    "   (STOP)\n"
                    "   (LABEL C f)\n"
                    "   (LIG C i O 256)\n"
                    "   (STOP)\n"
                    "   )\n"},
        // cyrl has its own smcp, and neither liga nor kern.
        feature_run{"features of another script",
                    {"-l", "cyrl", "-f", "smcp"},
                    "out Features-Test \" Features-Test-smcp-cyrl ReEncodeFont \" "
                    "<Features-Test-smcp-cyrl.enc <Features-Test.pfb\n",
                    "font file features.otf has no language system cyrl in its GPOS table; the "
                    "script DFLT is used instead, as a shaper does\n",
                    "Features-Test-smcp-cyrl.enc",
                    {{97, "a.alt"}},
                    {{97, 530}},
                    builtin_ligtable},
        feature_run{"features of a language",
                    {"-f", "smcp", "-l", "latn.DEU"},
                    "out Features-Test \" Features-Test-smcp-latn.DEU ReEncodeFont \" "
                    "<Features-Test-smcp-latn.DEU.enc <Features-Test.pfb\n",
                    "font file features.otf has no language system latn.DEU in its GPOS table; "
                    "the default language of latn is used instead, as a shaper does\n",
                    "Features-Test-smcp-latn.DEU.enc",
                    {{97, "a.sc2"},
                     {98, "b.sc"},
                     {99, "c.sc"},
                     {102, "f.sc"},
                     {105, "i.sc"},
                     {174, "fi.sc"}},
                    {{97, 440}},
                    "(LIGTABLE\n"
                    "   (LABEL C A)\n"
                    "   (KRN C V R -80)\n"
                    "   (STOP)\n"
                    "   (LABEL C f)\n"
                    "   (LIG C i O 256)\n"
                    "   (STOP)\n"
                    "   )\n"},
        feature_run{"absent feature",
                    {"-f", "zzzz"},
                    plain_line,
                    "font file features.otf has no GSUB feature zzzz in the default language "
                    "system; -f zzzz changes nothing (metrix --info features.otf lists its "
                    "features)\n",
                    nullptr,
                    {},
                    {{97, 510}},
                    own_ligtable},
        feature_run{"lookups a TFM cannot express",
                    {"-f", "ss03"},
                    plain_line,
                    "feature ss03 of font file features.otf has multiple and chained context "
                    "lookups, which a TFM file cannot express; they are left out\n",
                    nullptr,
                    {},
                    {},
                    own_ligtable},
        // A script the font lacks: DFLT, which has nothing.
        feature_run{"absent script",
                    {"-l", "grek", "-f", "smcp"},
                    plain_line,
                    "font file features.otf has no language system grek in its GSUB table; the "
                    "script DFLT is used instead, as a shaper does\n"
                    "font file features.otf has no GSUB feature smcp in the language system "
                    "grek; -f smcp changes nothing (metrix --info features.otf lists its "
                    "features)\n"
                    "font file features.otf has no language system grek in its GPOS table; the "
                    "script DFLT is used instead, as a shaper does\n",
                    nullptr,
                    {},
                    {},
                    builtin_ligtable},
        // The built-in LIGKERN lines still give f i.
        feature_run{"liga off",
                    {"-f", "-liga"},
                    plain_line,
                    "",
                    nullptr,
                    {},
                    {},
                    "(LIGTABLE\n"
                    "   (LABEL C A)\n"
                    "   (KRN C V R -80)\n"
                    "   (STOP)\n"
                    "   (LABEL C a)\n"
                    "   (KRN C b R -10)\n"
                    "   (STOP)\n"
                    "   (LABEL C f)\n"
                    "   (LIG C i O 256)\n"
                    "   (STOP)\n"
                    "   )\n"},
        feature_run{"kern off with smcp",
                    {"-f", "smcp,-kern"},
                    smcp_line,
                    "",
                    "Features-Test-smcp.enc",
                    small_caps,
                    {},
                    "(LIGTABLE\n"
                    "   (LABEL C V)\n"
                    "   (LIG C V O 35)\n"
                    "   (STOP)\n"
                    "   (LABEL C f)\n"
                    "   (LIG C i O 256)\n"
                    "   (STOP)\n"
                    "   )\n"}),
    test_support::case_name());

// A TrueType font: the map line keeps its font file, the vector names its glyphs by their
// names in the post table.
TEST(FeatureRun, TrueTypeFontIsReEncodedToo) {
    // The two features are given as smcp,onum, but the expected vector and file are called
    // onum-smcp, in sorted order. The map line ends in features.ttf itself, where the .otf runs
    // name a .pfb file.
    temp_tree dir;
    dir.write("features.ttf", test_support::read_file(font_path("features.ttf")));
    auto r = run_in(dir, {"features.ttf", "-f", "smcp,onum", "-v", "out", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "out Features-TT \" Features-TT-onum-smcp ReEncodeFont \" <Features-TT-onum-smcp.enc "
              "<features.ttf\n");
    auto [vector, glyphs] = read_vector(dir.read("Features-TT-onum-smcp.enc"));
    EXPECT_EQ(vector, "Features-TT-onum-smcp");
    std::map<int, std::string> changed = small_caps;
    // insert leaves existing keys alone, which is harmless here: 48 and 49 are not among the small
    // capitals, so both are added.
    changed.insert({{48, "zero.osf"}, {49, "one.osf"}});
    EXPECT_EQ(glyphs, vector_with(changed));
    // onum changes only the two digits, and they take part in no kern or ligature of the table, so
    // smcp's table is expected unchanged.
    EXPECT_EQ(ligtable(dir.read("out.vpl")), smcp_ligtable);
}

// With -p, the changed vector is that encoding's with the substitutes: a glyph it names at two
// codes is drawn by its substitute at both; its name goes into the file's.
TEST(FeatureRun, ChangesTheVectorOfP) {
    font_dir fonts;
    // Codes 1 and 3 both name a, and x is a name the font lacks. Codes not listed are expected
    // back as .notdef.
    fonts.dir.write("mine.enc", metrix_in_test::encoding_text(
                                    "Mine", {{1, "a"}, {2, "b"}, {3, "a"}, {4, "V"}, {5, "x"}}));
    // The slant is there to show that both PostScript instructions share one quoted string in the
    // map line, with SlantFont ahead of ReEncodeFont.
    auto r = run_in(fonts.dir, {"features.otf", "-p", "mine.enc", "-f", "smcp", "-s", ".2", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "out Features-Test \" .2 SlantFont Features-Test-smcp-Mine ReEncodeFont \" "
              "<Features-Test-smcp-Mine.enc <Features-Test.pfb\n");
    auto [vector, glyphs] = read_vector(fonts.dir.read("Features-Test-smcp-Mine.enc"));
    EXPECT_EQ(vector, "Features-Test-smcp-Mine");
    // Built by hand and not with vector_with, since that helper starts from the font's own
    // encoding while this vector comes from mine.enc.
    names expected(256, ".notdef");
    expected[1] = expected[3] = "a.sc";
    expected[2] = "b.sc";
    expected[4] = "V";
    expected[5] = "x";  // named by the vector, not in the font: kept as it is
    EXPECT_EQ(glyphs, expected);
}

// Installed (-a), the encoding file goes into the tree's fonts/enc/dvips/metrix/, and the map
// file's line names it.
TEST(FeatureRun, InstalledEncodingGoesIntoTheTree) {
    // Three separate trees keep the roles apart: `fonts` holds the source font, `tree` receives
    // the installed files, and `work` is where the program runs.
    font_dir fonts;
    temp_tree tree, work;
    // The font is not in the working directory, so it has to be found through OPENTYPEFONTS;
    // TEXMFHOME decides where the installed files go.
    auto r = run_in(work, {"features.otf", "-f", "smcp", "-a", "fsc"},
                    {{"TEXMFHOME", tree.root()}, {"OPENTYPEFONTS", fonts.dir.root()}});
    ASSERT_EQ(r.status, 0) << r.err;
    const char *line =
        "fsc Features-Test \" Features-Test-smcp ReEncodeFont \" <Features-Test-smcp.enc "
        "<Features-Test.pfb\n";
    EXPECT_EQ(r.out, line);
    auto [vector, glyphs] = read_vector(tree.read("fonts/enc/dvips/metrix/Features-Test-smcp.enc"));
    EXPECT_EQ(glyphs, vector_with(small_caps));
    // The map file did not exist before the run, so its complete content is this one line, the
    // same text that went to standard output.
    EXPECT_EQ(tree.read("fonts/map/dvips/metrix/metrix.map"), line);
    // Standard error is only searched for this message and not compared as a whole, so other
    // messages may stand beside it.
    EXPECT_NE(r.err.find("installed " + tree.path("fonts/enc/dvips/metrix/Features-Test-smcp.enc")),
              std::string::npos)
        << r.err;
    // With -a nothing may be left in the directory the program ran in.
    EXPECT_TRUE(work.names().empty());
}

// A failed run leaves no encoding file, as it leaves no other output.
TEST(FeatureRun, FailedRunWritesNoEncodingFile) {
    // The directory holds nothing but the font, so missing.enc cannot be found and the run fails
    // although -f smcp itself is valid. Neither the .enc nor the .pfb nor the .tfm file may
    // remain.
    font_dir fonts;
    auto r = run_in(fonts.dir, {"features.otf", "-f", "smcp", "-t", "missing.enc", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fonts.dir.names(), names{"features.otf"});
}

// Breaks one offset in a copy of the font and expects the conversion to go on: status 0, one
// message, the plain map line, and no encoding file, as no substitutes are known.
TEST(FeatureRun, DamagedGsubTableIsLeftOutWithItsFeatures) {
    temp_tree dir;
    std::string font = test_support::read_file(font_path("features.otf"));
    size_t entry = font.find("GSUB");  // the table directory's entry: tag, checksum, offset
    ASSERT_NE(entry, std::string::npos);
    // The table's offset is stored big-endian in bytes 8 to 11 of the entry: 00 00 0A 40 gives
    // 2624. The casts are needed because plain char may be signed, and a byte of 0x80 or more
    // would then spread its sign bits over the higher bytes of the result.
    size_t offset = static_cast<unsigned char>(font[entry + 8]) << 24 |
                    static_cast<unsigned char>(font[entry + 9]) << 16 |
                    static_cast<unsigned char>(font[entry + 10]) << 8 |
                    static_cast<unsigned char>(font[entry + 11]);
    // The GSUB header has four bytes of version, then 16-bit offsets of the script, feature and
    // lookup lists, so byte 8 is the high byte of the last one. 0x7F there makes the offset at
    // least 32512.
    font[offset + 8] = '\x7F';  // the lookup list beyond the table
    dir.write("features.otf", font);
    auto r = run_in(dir, {"features.otf", "-f", "smcp", "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "GSUB table of features.otf is damaged (data beyond the end of the table); its "
              "ligatures and the features of -f are left out\n");
    EXPECT_EQ(r.out, "out Features-Test <Features-Test.pfb\n");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. There is no out.vpl because this run has no -v.
    EXPECT_EQ(dir.names(), (names{"Features-Test.pfb", "features.otf", "out.tfm"}));
}

#endif  // METRIX_READS_FONT_FILES

// Unlike in feature_run, `args` is the complete command line, font included, and `err` the
// complete message of the refused run.
struct refusal_case {
    const char *what;
    names args;
    const char *err;
};

// As for feature_run, gives GoogleTest a readable form of the parameter.
void PrintTo(const refusal_case &c, std::ostream *os) {
    *os << c.what;
}

// A fixture of its own, since the parameter type differs. It stands outside
// METRIX_READS_FONT_FILES, so these refusals are expected in builds without that macro as well.
class FeatureRefusal : public ::testing::TestWithParam<refusal_case> {};

// Both input files exist, so a refusal comes from the options and not from a file that cannot be
// found. The unchanged list of names at the end shows that the program stopped before writing any
// output.
TEST_P(FeatureRefusal, IsFatalBeforeAnythingIsWritten) {
    const refusal_case &c = GetParam();
    font_dir fonts;
    fonts.dir.write("basic.afm", test_support::read_file(metrix_in_test::data_file("basic.afm")));
    auto r = run_in(fonts.dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fonts.dir.names(), (names{"basic.afm", "features.otf"}));
}

// Shared by three cases. The message names basic.afm even when the argument was just "basic", so
// it tells the file found and not the word typed.
const char *const not_a_font_file =
    "! options -f and -l choose features of OpenType and TrueType font files; basic.afm is an "
    "AFM file, which has none\n";

// The tag cases pin down how -f is taken apart: the message quotes the bad piece and then the
// whole value. In smcp,,onum the piece between the commas is empty; a lone "-" is quoted with its
// minus, as no tag follows it. For -l, the part on either side of the dot may not be empty.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FeatureRefusal,
    ::testing::Values(
        refusal_case{
            "features of an AFM file", {"basic.afm", "-f", "smcp", "-v", "out"}, not_a_font_file},
        refusal_case{"liga off for an AFM file", {"basic", "-f", "-liga"}, not_a_font_file},
        refusal_case{
            "language system of an AFM file", {"basic.afm", "-l", "latn"}, not_a_font_file},
        refusal_case{"tag too long",
                     {"features.otf", "-f", "smcp,smallcaps"},
                     "! bad feature tag `smallcaps' in -f smcp,smallcaps: give tags of one to "
                     "four characters separated by commas, as in -f smcp,onum or -f -liga\n"},
        refusal_case{"empty tag",
                     {"features.otf", "-f", "smcp,,onum"},
                     "! bad feature tag `' in -f smcp,,onum: give tags of one to four "
                     "characters separated by commas, as in -f smcp,onum or -f -liga\n"},
        refusal_case{"bare minus",
                     {"features.otf", "-f", "-"},
                     "! bad feature tag `-' in -f -: give tags of one to four characters "
                     "separated by commas, as in -f smcp,onum or -f -liga\n"},
        refusal_case{"language without script",
                     {"features.otf", "-l", ".DEU"},
                     "! bad language system .DEU in -l: give a script tag and maybe a language "
                     "tag, as in -l latn or -l latn.DEU (metrix --info FONT lists them)\n"},
        refusal_case{"empty language",
                     {"features.otf", "-l", "latn."},
                     "! bad language system latn. in -l: give a script tag and maybe a language "
                     "tag, as in -l latn or -l latn.DEU (metrix --info FONT lists them)\n"}),
    test_support::case_name());

#ifdef METRIX_READS_FONT_FILES

// OPENTYPEFONTS is "." so that the bare name is looked up in the directory of the run. The listing
// is compared as a whole, so its order counts: cyrl, latn, latn.DEU, and the tags sorted within
// each. DFLT, which other runs fall back to, gets no heading.
TEST(FontInfo, TellsNamesGlyphsAndTheFeaturesOfEachLanguageSystem) {
    font_dir fonts;
    auto r = run_in(fonts.dir, {"--info", "features.otf"}, {{"OPENTYPEFONTS", "."}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "flavour: CFF\n"
              "PostScript name: Features-Test\n"
              "family name: Features-Test\n"
              "units per em: 1000\n"
              "glyphs: 24\n"
              "GSUB features by language system (as -l names it):\n"
              "  cyrl:\n"
              "    smcp  single\n"
              "  latn:\n"
              "    liga  ligature\n"
              "    onum  single\n"
              "    salt  alternate\n"
              "    smcp  single, ligature\n"
              "    ss01  single\n"
              "    ss02  single\n"
              "    ss03  multiple, chained context\n"
              "  latn.DEU:\n"
              "    smcp  single, ligature\n"
              "GPOS features by language system (as -l names it):\n"
              "  latn:\n"
              "    kern  pair\n");
    // --info only reports: the directory still holds just the font.
    EXPECT_EQ(fonts.dir.names(), names{"features.otf"});
}

// Here the damage is told on standard output, in place of the GPOS features and under their
// heading. GSUB is still listed in full, so one unreadable table does not hide the other.
TEST(FontInfo, DamagedTableIsReportedAndTheRunSucceeds) {
    temp_tree dir;
    std::string font = test_support::read_file(font_path("classes.otf"));
    size_t entry = font.find("GPOS");
    ASSERT_NE(entry, std::string::npos);
    // The same big-endian read of the directory entry as in the damaged GSUB test.
    size_t offset = static_cast<unsigned char>(font[entry + 8]) << 24 |
                    static_cast<unsigned char>(font[entry + 9]) << 16 |
                    static_cast<unsigned char>(font[entry + 10]) << 8 |
                    static_cast<unsigned char>(font[entry + 11]);
    // Byte 4 follows the four bytes of version in the GPOS header and is the high byte of the
    // script list's offset.
    font[offset + 4] = '\x7F';  // the script list beyond the table
    dir.write("classes.otf", font);
    // Given with "./", the path names the file directly, and the run sets no OPENTYPEFONTS.
    auto r = run_in(dir, {"--info", "./classes.otf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "flavour: CFF\n"
              "PostScript name: Classes-Test\n"
              "family name: Classes-Test\n"
              "units per em: 1000\n"
              "glyphs: 15\n"
              "GSUB features by language system (as -l names it):\n"
              "  latn:\n"
              "    dlig  ligature\n"
              "    liga  ligature\n"
              "GPOS features by language system (as -l names it):\n"
              "GPOS is damaged (data beyond the end of the table); conversions leave its kerns "
              "out\n");
}

#endif  // METRIX_READS_FONT_FILES

// Three kinds of wrong argument, each with status 1: a file of another format, a font that is not
// found, and a wrong number of names. Like the refusals of -f and -l, this is tested without
// METRIX_READS_FONT_FILES too.
TEST(FontInfo, NoFontFileIsFatal) {
    temp_tree dir;
    dir.write("basic.afm", "StartFontMetrics 2.0\n");
    auto afm = run_in(dir, {"--info", "basic.afm"});
    EXPECT_EQ(afm.status, 1);
    EXPECT_EQ(afm.err,
              "! --info reads OpenType and TrueType font files (.otf, .ttf), not basic.afm\n");
    // The message for a font not found starts with the program's file name, so the expected text
    // is put together with program_file_name; the other messages here are fixed.
    auto missing = run_in(dir, {"--info", "none.otf"}, {{"OPENTYPEFONTS", "."}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, test_support::program_file_name("metrix") +
                               ": fatal: opentype fonts file `none.otf' not found.\n");
    // No name and two names get the same answer. Neither a.otf nor b.otf exists, so the complaint
    // about the number of names must come before any search for the files.
    for (const names &args : {names{"--info"}, names{"--info", "a.otf", "b.otf"}}) {
        auto wrong = run_in(dir, args);
        EXPECT_EQ(wrong.status, 1);
        EXPECT_EQ(wrong.err,
                  "metrix: --info needs one font file, as in metrix --info FONT.otf.\n"
                  "Try `metrix --help' for more information.\n");
    }
    EXPECT_EQ(dir.names(), names{"basic.afm"});
}

}  // namespace
