// Installation into a texmf tree (-a): the layout below the tree, the map file's lines, the
// tree's ls-R, and a failed run that leaves the tree as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "case_name.h"
#include "metrix_in_helpers.h"

namespace {

using metrix_in_test::child_result;
using test_support::file_names;
using test_support::files_below;
using test_support::read_file;
using test_support::temp_tree;
using test_support::write_file;
using names = std::vector<std::string>;
namespace fs = std::filesystem;

// The files' name and the FontName differ, so an expected path shows which of the two it was built
// from: file names come from font, directory names below metrix/ from ps_name.
const std::string font = "TestFont-Regular";  // the files' name
const std::string ps_name = "Example-Roman";  // the AFM's FontName

// A work directory with an AFM, two encodings and a Type 1 program of the AFM's name, and
// an empty tree that TEXMFHOME names.
class Install : public ::testing::Test {
  protected:
    // Only work/ and src/ are filled. The tree directory itself is not made here, and tests that
    // expect it to be absent after a refused or failed run depend on that.
    void SetUp() override {
        dir.mkdir("work");
        dir.write("src/" + font + ".afm", read_file(metrix_in_test::data_file("basic.afm")));
        dir.write("src/my.enc", read_file(metrix_in_test::data_file("my.enc")));
        dir.write("src/lig.enc", read_file(metrix_in_test::data_file("lig.enc")));
        // One header line is enough to be found and copied as a program but is no readable font,
        // which is why checks_say(true) expects a "broken file" report in builds that read fonts.
        dir.write("src/" + font + ".pfb", "%!PS-AdobeFont-1.0: program\n");
    }

    // Runs the program in work/, so relative output names land there and not in src/. An empty
    // home stands for tree(); a test can therefore not pass an empty TEXMFHOME through this
    // helper. Tests that need other variables call run_metrix themselves.
    child_result run(const names &args, const std::string &home = "") {
        std::string src = dir.path("src");
        std::map<std::string, std::string> env = {
            {"TEXMFHOME", home.empty() ? tree() : home},
            {"AFMFONTS", src},
            {"TEXPSHEADERS", src},
            {"T1FONTS", src},
        };
        return metrix_in_test::run_metrix(dir.path("work"), args, env);
    }

    std::string tree() const { return dir.path("tree"); }
    std::string map_file() const { return tree() + "/fonts/map/dvips/metrix/metrix.map"; }

    /// What -a says after installing files (below the tree, in that order) and the map file.
    std::string report(const names &files) const {
        // The result is compared with the program's whole error output, so the order counts: the
        // files as installed, then the map file, then the advice. ls-R is written too but not
        // announced, so it appears in tree_with and not here.
        std::string said;
        for (const std::string &f : files)
            said += "installed " + tree() + "/" + f + "\n";
        said += "installed " + map_file() + "\n";
        return said + "Tell your driver to read the map file " + map_file() +
               " to use these fonts.\n";
    }
    /// What the checks at the end of -a find here: no engine is told of the map file, and
    /// the Type 1 program of the AFM cases (`fake_program`) is no font, where the build reads
    /// fonts.
    std::string checks_say(bool fake_program) const {
        // Follows report() directly in the expected output, with the map file's problem before the
        // font's. The paths are those of this test's own temporary tree, so the text has to be
        // built inside the test and can't be a constant in the case tables.
        std::string said = "problem: no engine reads " + map_file() +
                           ": no updmap.cfg of the trees has \"Map metrix.map\" and no style "
                           "file of ours loads it: add the line \"Map metrix.map\" to " +
                           tree() + "/web2c/updmap.cfg\n";
#ifdef TROVE_TEST_READS_FONT_FILES
        if (fake_program) {
            said += "problem: " + font + ".pfb (" + dir.path("src/" + font + ".pfb") +
                    ") can't be read as a font (broken file): install it again\n";
        }
#else
        (void)fake_program;
#endif
        return said;
    }
    /// Every file of the tree after installing files: they, the map file and ls-R, sorted.
    static names tree_with(names files) {
        // The list is taken by value: the caller's copy keeps the order of installation that
        // report() needs, while this one is sorted to compare equal with the listing of the tree.
        files.push_back("fonts/map/dvips/metrix/metrix.map");
        files.push_back("ls-R");
        std::sort(files.begin(), files.end());
        return files;
    }

    // googletest makes a new fixture object for each test, so no test sees files that another one
    // installed.
    temp_tree dir;
};

struct layout_case {
    std::string what;
    names args;
    names files;  // below the tree, besides ls-R and the map file, in the order installed
    // The whole line with its line break. It is compared both with the standard output and with
    // the entire map file, so a second line in either place fails the test.
    std::string map_line;
};

// Install is already a googletest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base. This way the plain TEST_F tests and the
// parameterized ones share one SetUp and the same helpers.
class InstallLayout : public Install, public ::testing::WithParamInterface<layout_case> {};

TEST_P(InstallLayout, PutsEachFileWhereTheSearchPathsLook) {
    const layout_case &c = GetParam();
    // The font goes first because some cases end in "-a" and others in a TFM name after it; a font
    // appended at the end would be taken for that name.
    names args = {font};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.map_line);
    // The complete listing is compared, so a stray file in the tree fails the test as well as a
    // missing one.
    EXPECT_EQ(file_names(files_below(tree())), tree_with(c.files));
    EXPECT_EQ(read_file(map_file()), c.map_line);
    EXPECT_EQ(r.err, report(c.files) + checks_say(true));
}

// These paths are joined while the program's statics are initialized, which runs in order of
// definition within one source file. They must stay below font and ps_name; moved to another file,
// they could be built from strings not yet constructed.
const std::string tfm_dir = "fonts/tfm/metrix/" + ps_name + "/";
const std::string t1_dir = "fonts/type1/metrix/" + ps_name + "/";
const std::string vf_dir = "fonts/vf/metrix/" + ps_name + "/";
// The tail of a map line, with its leading blank and final line break: font + " " + ps_name +
// program gives "TestFont-Regular Example-Roman <TestFont-Regular.pfb" and a line break.
const std::string program = " <" + font + ".pfb\n";

// A TFM name given as out/raw loses its directory and renames the TFM and the map entry, but not
// the program. With -p my.enc and -t lig.enc both encodings are copied, yet the map line names
// my.enc alone. A virtual font adds virt.vf and virt.tfm to the tree but no map line, since the
// line for the raw font is the one the driver needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallLayout,
    ::testing::Values(
        layout_case{"afm_alone",
                    {"-a"},
                    {tfm_dir + font + ".tfm", t1_dir + font + ".pfb"},
                    font + " " + ps_name + program},
        layout_case{"slash_form_and_a_tfm_name",
                    {"-/a", "out/raw"},
                    {tfm_dir + "raw.tfm", t1_dir + font + ".pfb"},
                    "raw " + ps_name + program},
        layout_case{"encodings_copied_once",
                    {"-T", "my.enc", "-a"},
                    {tfm_dir + font + ".tfm", "fonts/enc/metrix/my.enc", t1_dir + font + ".pfb"},
                    font + " " + ps_name + " \" MyEncoding ReEncodeFont \" <my.enc" + program},
        layout_case{"two_encodings",
                    {"-p", "my.enc", "-t", "lig.enc", "-a"},
                    {tfm_dir + font + ".tfm", "fonts/enc/metrix/my.enc", "fonts/enc/metrix/lig.enc",
                     t1_dir + font + ".pfb"},
                    font + " " + ps_name + " \" MyEncoding ReEncodeFont \" <my.enc" + program},
        layout_case{"virtual_font",
                    {"-T", "my.enc", "-V", "virt", "-F", "-a"},
                    {tfm_dir + font + ".tfm", vf_dir + "virt.vf", tfm_dir + "virt.tfm",
                     "fonts/enc/metrix/my.enc", t1_dir + font + ".pfb"},
                    font + " " + ps_name + " \" MyEncoding ReEncodeFont \" <my.enc" + program}),
    test_support::case_name{});

// An OpenType or TrueType input is its own font program: it goes under its format's directory.
struct font_file_case {
    std::string what;
    std::string file;  // one of the tests' fonts
    names args;
    names files;  // below the tree, besides ls-R and the map file, in the order installed
    std::string map_line;
};

class InstallFontFile : public Install, public ::testing::WithParamInterface<font_file_case> {};

TEST_P(InstallFontFile, GoesWithItsMetricsIntoTheTree) {
#ifndef TROVE_TEST_READS_FONT_FILES
    // The skip returns from the test here; the rest is still compiled in such builds, so it has to
    // stay valid without FreeType.
    GTEST_SKIP() << "this build reads no font files (no FreeType)";
#endif
    const font_file_case &c = GetParam();
    dir.write("src/" + c.file, read_file(std::string(TROVE_TEST_FONT_DIR) + "/" + c.file));
    names args = {c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string src = dir.path("src");
    // run() doesn't fit: the input is looked for as an OpenType or TrueType font, and T1FONTS
    // points into the tree, not at src/. The Type 1 program made from a CFF font exists nowhere
    // but in the tree, and the trailing // makes the search descend to its directory. No font is
    // broken here, hence checks_say(false) below.
    child_result r = metrix_in_test::run_metrix(dir.path("work"), args,
                                                {{"TEXMFHOME", tree()},
                                                 {"OPENTYPEFONTS", src},
                                                 {"TTFONTS", src},
                                                 {"TEXPSHEADERS", src},
                                                 {"T1FONTS", tree() + "/fonts/type1//"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.map_line);
    EXPECT_EQ(read_file(map_file()), c.map_line);
    EXPECT_EQ(r.err, report(c.files) + checks_say(false));
    EXPECT_EQ(file_names(files_below(tree())), tree_with(c.files));
    // A TrueType font goes in as it is; a CFF font as the Type 1 program made of it.
    std::string program = read_file(tree() + "/" + c.files.back());
    // The font program is the last entry of files in all the cases, since it is installed last. A
    // new case must keep that order, or the wrong file is examined here.
    if (c.files.back().ends_with(".pfb")) {
        // A PFB file starts with a six-byte segment header: the marker 0x80, the type 1 for text,
        // and a four-byte length. The program's text therefore begins at offset 6, and the
        // expected start of it is 33 characters long, including the blank after the font's name.
        EXPECT_EQ(program.substr(0, 2), "\x80\x01");
        EXPECT_EQ(program.substr(6, 33), "%!PS-AdobeFont-1.0: Classes-Test ");
    } else {
        EXPECT_EQ(program, read_file(src + "/" + c.file));
    }
}

const std::string otf_tfm = "fonts/tfm/metrix/Classes-Test/";
// Unlike otf_tfm, which is a directory ending in a slash, this is the full path of a file; ttf_dir
// below is one too. The converted program is named after the PostScript name, Classes-Test, not
// after classes.otf.
const std::string otf_dir = "fonts/type1/metrix/Classes-Test/Classes-Test.pfb";
const std::string ttf_tfm = "fonts/tfm/metrix/Basic-Test/";
const std::string ttf_dir = "fonts/truetype/metrix/Basic-Test/basic.ttf";

// The two formats differ in the name of the program: classes.otf becomes Classes-Test.pfb, while
// basic.ttf keeps its name even when the TFM is called raw. In the map line the encoding's file
// comes before the font's.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallFontFile,
    ::testing::Values(
        font_file_case{"opentype",
                       "classes.otf",
                       {"-a"},
                       {otf_tfm + "classes.tfm", otf_dir},
                       "classes Classes-Test <Classes-Test.pfb\n"},
        font_file_case{"opentype_virtual_font",
                       "classes.otf",
                       {"-V", "csc", "-F", "-a"},
                       {otf_tfm + "classes.tfm", "fonts/vf/metrix/Classes-Test/csc.vf",
                        otf_tfm + "csc.tfm", otf_dir},
                       "classes Classes-Test <Classes-Test.pfb\n"},
        font_file_case{"truetype",
                       "basic.ttf",
                       {"-a", "raw"},
                       {ttf_tfm + "raw.tfm", ttf_dir},
                       "raw Basic-Test <basic.ttf\n"},
        font_file_case{"truetype_encoded_virtual_font",
                       "basic.ttf",
                       {"-T", "my.enc", "-v", "bv", "-F", "-a"},
                       {ttf_tfm + "basic.tfm", "fonts/vf/metrix/Basic-Test/bv.vf",
                        ttf_tfm + "bv.tfm", "fonts/enc/metrix/my.enc", ttf_dir},
                       "basic Basic-Test \" MyEncoding ReEncodeFont \" <my.enc <basic.ttf\n"}),
    test_support::case_name{});

TEST_F(Install, TheVirtualPropertyListStaysWhereItIsNamed) {
    child_result r = run({font, "-v", "virt", "-F", "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The name has no directory, so it is resolved against the program's working directory; -a
    // redirects the metrics and fonts but not this text file.
    EXPECT_TRUE(fs::exists(dir.path("work/virt.vpl")));
    EXPECT_FALSE(files_below(tree()).contains("virt.vpl"));
}

TEST_F(Install, AFontWithoutProgramHasNoProgramInItsMapLine) {
    // Takes away the program that SetUp wrote. The run still succeeds: the map line ends after the
    // FontName, without a "<" part, and no empty type1 directory is made.
    fs::remove(dir.path("src/" + font + ".pfb"));
    child_result r = run({font, "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, font + " " + ps_name + "\n");
    EXPECT_FALSE(fs::exists(tree() + "/fonts/type1"));
}

// An installer that checks the tree itself afterwards turns the checks off for its runs.
TEST_F(Install, EndsWithoutTheChecksWhenAnInstallerAsksSo) {
    // The variables of run() are repeated because it has no parameter for another one;
    // METRIX_INSTALL_CHECK is the sole difference.
    std::string src = dir.path("src");
    child_result r = metrix_in_test::run_metrix(dir.path("work"), {font, "-a"},
                                                {{"TEXMFHOME", tree()},
                                                 {"AFMFONTS", src},
                                                 {"TEXPSHEADERS", src},
                                                 {"T1FONTS", src},
                                                 {"METRIX_INSTALL_CHECK", "0"}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output must equal report() alone. With the checks on, the "no engine reads" problem of
    // checks_say would follow it.
    EXPECT_EQ(r.err, report({"fonts/tfm/metrix/" + ps_name + "/" + font + ".tfm",
                             "fonts/type1/metrix/" + ps_name + "/" + font + ".pfb"}));
}

// The map file of the earlier place is read once and moved: its lines are kept.
TEST_F(Install, TheMapLineOfTheSameTfmIsReplacedAndOthersKept) {
    // The middle line has the TFM name of this run, and the last line lacks its line break on
    // purpose of the comparison below: the new line must take the middle one's place, and "last
    // Last" must gain a break so that a later line can't run into it.
    dir.write("tree/fonts/map/metrix/metrix.map",
              "other Other\n" + font + " Old \" .2 SlantFont \"\nlast Last");
    child_result r = run({font, "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = font + " " + ps_name + program;
    EXPECT_EQ(read_file(map_file()), "other Other\n" + line + "last Last\n");
    // The old directory goes with its file, so a search can't meet two map files of one name.
    EXPECT_FALSE(fs::exists(tree() + "/fonts/map/metrix"));
    // Lines are matched by TFM name, not by font: "second" is a new name for the same font, so its
    // line is appended and the one from the first run stays.
    r = run({font, "-a", "second"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(map_file()),
              "other Other\n" + line + "last Last\nsecond " + ps_name + program);
}

TEST_F(Install, TwiceGivesTheSameTree) {
    ASSERT_EQ(run({font, "-T", "my.enc", "-a"}).status, 0);
    // Taken after the first run, so it includes the map file and ls-R. A numbered second copy of
    // my.enc, for instance, would show up as a difference.
    auto first = files_below(tree());
    child_result r = run({font, "-T", "my.enc", "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_below(tree()), first);
}

TEST_F(Install, AFailedRunLeavesTheTreeAsItWas) {
    // The map file is put at the earlier place, which a successful run would move. The comparison
    // thus also shows that a failing run leaves the move undone.
    dir.write("tree/fonts/map/metrix/metrix.map", "other Other\n");
    auto before = files_below(tree());
    // The encoding is missing: the run fails after the TFM was opened in the tree.
    child_result r = run({font, "-T", "missing.enc", "-a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files_below(tree()), before);

    // A fresh tree: nothing of it is left, not even its directories.
    fs::remove_all(tree());
    r = run({font, "-T", "missing.enc", "-a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(tree()));
}

TEST_F(Install, ATreeThatCannotBeMadeIsFatalNamingTheDirectory) {
    // A regular file stands where a parent directory is needed, so making anything below it fails
    // with "Not a directory", even for a user whom permissions don't stop.
    dir.write("plain-file", "");
    std::string home = dir.path("plain-file/tree");
    child_result r = run({font, "-a"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "! can't create directory " + home + ": Not a directory");
    // The metrics must not fall back to the working directory when the tree can't be used.
    EXPECT_EQ(file_names(files_below(dir.path("work"))), names{});
}

TEST_F(Install, AFreshProcessFindsEveryFileThroughTheNewDatabase) {
    ASSERT_EQ(run({font, "-T", "my.enc", "-a"}).status, 0);
    // "!!" elements: only the database may answer.
    test_support::run_options options;
    options.inherit_environment = true;
    // The prefix differs from the one run_metrix uses, so the lookup starts with a shared block of
    // its own and has to learn of the files from the tree's ls-R.
    options.env = {"TROVE_SHM_NAME=install_find_" + std::to_string(getpid()),
                   "TEXMFDBS=" + tree(),
                   "TFMFONTS=!!" + tree() + "/fonts/tfm//",
                   "T1FONTS=!!" + tree() + "/fonts/type1//",
                   "TEXPSHEADERS=!!" + tree() + "/fonts/enc//",
                   "TEXFONTMAPS=!!" + tree() + "/fonts/map//"};
    struct wanted {
        std::string format, name, dir;
    };
    for (const wanted &w :
         {wanted{"tfm", font + ".tfm", tfm_dir}, wanted{"type1 fonts", font + ".pfb", t1_dir},
          wanted{"PostScript header", "my.enc", "fonts/enc/metrix/"},
          wanted{"map", "metrix.map", "fonts/map/dvips/metrix/"}}) {
        // The path found is printed whole, so the test checks the directory as well as the name:
        // my.enc must come back as the tree's fonts/enc/metrix/my.enc, not as the original in
        // src/, which is not on these search paths.
        test_support::run_result found = test_support::run_program(
            test_support::built_program("trove"), {"find", "--format", w.format, w.name}, options);
        EXPECT_EQ(found.out, tree() + "/" + w.dir + w.name + "\n") << w.format << found.err;
    }
}

// The AFM of the fixture under another FontName, as src/NAME.afm with its Type 1 program.
void write_font_named(temp_tree &dir, const std::string &file, const std::string &font_name) {
    std::string afm = read_file(metrix_in_test::data_file("basic.afm"));
    // Replaces the first occurrence. basic.afm has to contain the name: otherwise find returns
    // npos and replace throws std::out_of_range.
    afm.replace(afm.find("Example-Roman"), std::string("Example-Roman").size(), font_name);
    dir.write("src/" + file + ".afm", afm);
    dir.write("src/" + file + ".pfb", "%!PS-AdobeFont-1.0: program of " + file + "\n");
}

struct name_case {
    std::string what;
    std::string font_name;  // the AFM's FontName
    names args;             // after the AFM's name
    std::string message;
};

class InstallRefusesName : public Install, public ::testing::WithParamInterface<name_case> {};

// A name that a map line, ls-R or the driver's PostScript cannot hold: nothing is written.
TEST_P(InstallRefusesName, BeforeAnythingIsWritten) {
    const name_case &c = GetParam();
    write_font_named(dir, "named", c.font_name);
    // Written for all cases, though just the last one names it; the others are unaffected by an
    // extra file in src/.
    dir.write("src/my enc.enc", read_file(metrix_in_test::data_file("my.enc")));
    names args = {"named"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the first line of the errors is compared, so a case's message is written without a line
    // break.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
    EXPECT_FALSE(fs::exists(tree()));
    // The working directory matters for the case without -a, whose TFM would go there and not into
    // the tree.
    EXPECT_EQ(file_names(files_below(dir.path("work"))), names{});
}

// The part of the message after the offending name, with its leading blank, so that a case can
// join "! font name ", the name and this text.
const std::string font_name_rule =
    " can't go into a map line: a PostScript name is one word of at most 127 printable "
    "characters without ( ) < > [ ] { } / % \"";
const std::string tfm_name_rule =
    " can't go into a map line: give one word of printable characters without \" < % that "
    "begins with none of * # ;";

// The case without -a shows that the name is checked for the printed map line too. ".Hidden"
// breaks no rule for map lines but is refused as a directory name. The line break in "x\ncmr10"
// would split the map line in two; the message shows it as \x0a so that it stays on one line
// itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallRefusesName,
    ::testing::Values(
        name_case{"font_name_with_a_quote",
                  "Evil\"Font",
                  {"-a"},
                  "! font name Evil\"Font" + font_name_rule},
        name_case{"font_name_with_a_file_mark",
                  "Evil<Font",
                  {"-a"},
                  "! font name Evil<Font" + font_name_rule},
        name_case{"font_name_with_a_comment_sign",
                  "Half%Off",
                  {"-a"},
                  "! font name Half%Off" + font_name_rule},
        name_case{
            "font_name_also_without_install", "A(B)", {}, "! font name A(B)" + font_name_rule},
        name_case{"font_name_of_a_hidden_directory",
                  ".Hidden",
                  {"-a"},
                  "! font name .Hidden can't name a directory of the tree"},
        name_case{"tfm_name_with_a_blank",
                  "Fine",
                  {"-a", "two words"},
                  "! tfm name two words" + tfm_name_rule},
        name_case{"tfm_name_with_a_line_break",
                  "Fine",
                  {"-a", "x\ncmr10"},
                  "! tfm name x\\x0acmr10" + tfm_name_rule},
        name_case{
            "tfm_name_of_a_comment_line", "Fine", {"-a", "#x"}, "! tfm name #x" + tfm_name_rule},
        name_case{"encoding_file_with_a_blank",
                  "Fine",
                  {"-T", "my enc.enc", "-a"},
                  "! file name my enc.enc can't go into a map line: rename the file to one word "
                  "of printable characters without \" < % that does not begin with ["}),
    test_support::case_name{});

// A font file without a PostScript name takes its file name, made one; a file name that the
// map line, which names the file, cannot hold is refused.
TEST_F(Install, AFontFileWithoutANameTakesItsFileNameMadeSafe) {
#ifndef TROVE_TEST_READS_FONT_FILES
    GTEST_SKIP() << "this build reads no font files (no FreeType)";
#endif
    const std::string unnamed = read_file(std::string(TROVE_TEST_FONT_DIR) + "/unnamed.ttf");
    dir.write("src/uni.enc", metrix_in_test::encoding_text("Uni", {{65, "uni0041"}}));
    dir.write("src/Evil(Font)[2].ttf", unnamed);
    child_result r = run({"../src/Evil(Font)[2].ttf", "-p", "uni.enc", "safe"});
    ASSERT_EQ(r.status, 0) << r.err;
    // In the made-up PostScript name each of ( ) [ ] becomes a hyphen, so Evil(Font)[2] turns into
    // Evil-Font--2-. The file name after "<" must stay as it is, because the driver opens the file
    // by it.
    EXPECT_EQ(r.out, "safe Evil-Font--2- \" Uni ReEncodeFont \" <uni.enc <Evil(Font)[2].ttf\n");
    if (test_support::on_win32)
        GTEST_SKIP() << "Windows file names hold no line break and no <";
    // Written as it is, the part after the line break would read as a map line of its own, for
    // cmr10.
    const std::string evil = "x\ncmr10 Evil-Font <evil.ttf";
    dir.write("src/" + evil, unnamed);
    // Once for a map line that is only printed and once for one that is installed. "safe" is
    // appended last, so it is the TFM name in both runs.
    for (const names &options : {names{}, names{"-a"}}) {
        names args = {"../src/" + evil, "-p", "uni.enc"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("safe");
        r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                  "! file name x\\x0acmr10 Evil-Font <evil.ttf can't go into a map line: rename "
                  "the file to one word of printable characters without \" < % that does not "
                  "begin with [");
    }
    EXPECT_FALSE(fs::exists(tree()));
}

TEST_F(Install, EncodingsOfOneNameAndOtherContentKeepNamesOfTheirOwn) {
    std::string my = read_file(metrix_in_test::data_file("my.enc"));
    dir.write("src/one/my.enc", my);
    std::string other = my;
    // 11 is the length of "/MyEncoding". The vector's name changes and the glyphs stay, which is
    // enough to make the two files differ.
    other.replace(other.find("/MyEncoding"), 11, "/OtherEncoding");
    dir.write("src/two/my.enc", other);
    ASSERT_EQ(run({font, "-T", "../src/one/my.enc", "-a", "a"}).status, 0);
    child_result r = run({font, "-T", "../src/two/my.enc", "-a", "b"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b_line =
        "b " + ps_name + " \" OtherEncoding ReEncodeFont \" <my-2.enc" + program;
    EXPECT_EQ(r.out, b_line);
    // The line of "a" still names my.enc after the second run. Had the second encoding overwritten
    // the first, font "a" would be reencoded with the wrong vector.
    EXPECT_EQ(read_file(map_file()),
              "a " + ps_name + " \" MyEncoding ReEncodeFont \" <my.enc" + program + b_line);
    EXPECT_EQ(read_file(tree() + "/fonts/enc/metrix/my.enc"), my);
    EXPECT_EQ(read_file(tree() + "/fonts/enc/metrix/my-2.enc"), other);
    // Again: the copy of the same content is found, no third one made.
    auto before = files_below(tree());
    ASSERT_EQ(run({font, "-T", "../src/two/my.enc", "-a", "b"}).status, 0);
    EXPECT_EQ(files_below(tree()), before);
}

TEST_F(Install, ATfmNameTakenOverFromAnotherFontIsThatFontsOnly) {
    write_font_named(dir, "sans", "Example-Sans");
    // Both runs use the names t and tv, so the second font claims the metrics and the virtual font
    // of the first.
    ASSERT_EQ(run({font, "-v", "tv", "-F", "-a", "t"}).status, 0);
    child_result r = run({"sans", "-v", "tv", "-F", "-a", "t"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *gone : {"fonts/tfm/metrix/Example-Roman", "fonts/vf/metrix/Example-Roman"})
        EXPECT_FALSE(fs::exists(tree() + "/" + gone)) << gone;
    EXPECT_TRUE(fs::exists(tree() + "/fonts/tfm/metrix/Example-Sans/t.tfm"));
    EXPECT_TRUE(fs::exists(tree() + "/fonts/vf/metrix/Example-Sans/tv.vf"));
    // The other font's program stays: other names may still use it.
    EXPECT_TRUE(fs::exists(tree() + "/" + t1_dir + font + ".pfb"));
    std::string ls_r = read_file(tree() + "/ls-R");
    // A database that still listed the removed directory would send searches to files that are
    // gone.
    EXPECT_EQ(ls_r.find("./fonts/tfm/metrix/Example-Roman"), std::string::npos) << ls_r;
    // The first and the last match coincide when there is no second one. The line breaks around
    // the name make it match a whole ls-R line, not the end of a longer file name.
    EXPECT_EQ(ls_r.find("\nt.tfm\n"), ls_r.rfind("\nt.tfm\n")) << ls_r;
}

TEST_F(Install, AFailureBeforeTheFirstOutputLeavesNoDirectory) {
    // The tree's own name is too long for the file system once its parents are made.
    std::string home = tree() + "/a/" + std::string(300, 't');
    child_result r = run({font, "-a"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // tree() is a parent that the run made on its way to the overlong name, so it has to be
    // removed again along with the "a" below it.
    EXPECT_FALSE(fs::exists(tree()));
}

}  // namespace
