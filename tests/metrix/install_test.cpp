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

const std::string font = "TestFont-Regular";  // the files' name
const std::string ps_name = "Example-Roman";  // the AFM's FontName

// A work directory with an AFM, two encodings and a Type 1 program of the AFM's name, and
// an empty tree that TEXMFHOME names.
class Install : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.mkdir("work");
        dir.write("src/" + font + ".afm", read_file(metrix_in_test::data_file("basic.afm")));
        dir.write("src/my.enc", read_file(metrix_in_test::data_file("my.enc")));
        dir.write("src/lig.enc", read_file(metrix_in_test::data_file("lig.enc")));
        dir.write("src/" + font + ".pfb", "%!PS-AdobeFont-1.0: program\n");
    }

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
        files.push_back("fonts/map/dvips/metrix/metrix.map");
        files.push_back("ls-R");
        std::sort(files.begin(), files.end());
        return files;
    }

    temp_tree dir;
};

struct layout_case {
    std::string what;
    names args;
    names files;  // below the tree, besides ls-R and the map file, in the order installed
    std::string map_line;
};

class InstallLayout : public Install, public ::testing::WithParamInterface<layout_case> {};

TEST_P(InstallLayout, PutsEachFileWhereTheSearchPathsLook) {
    const layout_case &c = GetParam();
    names args = {font};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.map_line);
    EXPECT_EQ(file_names(files_below(tree())), tree_with(c.files));
    EXPECT_EQ(read_file(map_file()), c.map_line);
    EXPECT_EQ(r.err, report(c.files) + checks_say(true));
}

const std::string tfm_dir = "fonts/tfm/metrix/" + ps_name + "/";
const std::string t1_dir = "fonts/type1/metrix/" + ps_name + "/";
const std::string vf_dir = "fonts/vf/metrix/" + ps_name + "/";
const std::string program = " <" + font + ".pfb\n";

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
    GTEST_SKIP() << "this build reads no font files (no FreeType)";
#endif
    const font_file_case &c = GetParam();
    dir.write("src/" + c.file, read_file(std::string(TROVE_TEST_FONT_DIR) + "/" + c.file));
    names args = {c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string src = dir.path("src");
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
    if (c.files.back().ends_with(".pfb")) {
        EXPECT_EQ(program.substr(0, 2), "\x80\x01");
        EXPECT_EQ(program.substr(6, 33), "%!PS-AdobeFont-1.0: Classes-Test ");
    } else {
        EXPECT_EQ(program, read_file(src + "/" + c.file));
    }
}

const std::string otf_tfm = "fonts/tfm/metrix/Classes-Test/";
const std::string otf_dir = "fonts/type1/metrix/Classes-Test/Classes-Test.pfb";
const std::string ttf_tfm = "fonts/tfm/metrix/Basic-Test/";
const std::string ttf_dir = "fonts/truetype/metrix/Basic-Test/basic.ttf";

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
    EXPECT_TRUE(fs::exists(dir.path("work/virt.vpl")));
    EXPECT_FALSE(files_below(tree()).contains("virt.vpl"));
}

TEST_F(Install, AFontWithoutProgramHasNoProgramInItsMapLine) {
    fs::remove(dir.path("src/" + font + ".pfb"));
    child_result r = run({font, "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, font + " " + ps_name + "\n");
    EXPECT_FALSE(fs::exists(tree() + "/fonts/type1"));
}

// The map file of the earlier place is read once and moved: its lines are kept.
TEST_F(Install, TheMapLineOfTheSameTfmIsReplacedAndOthersKept) {
    dir.write("tree/fonts/map/metrix/metrix.map",
              "other Other\n" + font + " Old \" .2 SlantFont \"\nlast Last");
    child_result r = run({font, "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = font + " " + ps_name + program;
    EXPECT_EQ(read_file(map_file()), "other Other\n" + line + "last Last\n");
    EXPECT_FALSE(fs::exists(tree() + "/fonts/map/metrix"));
    r = run({font, "-a", "second"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(map_file()),
              "other Other\n" + line + "last Last\nsecond " + ps_name + program);
}

TEST_F(Install, TwiceGivesTheSameTree) {
    ASSERT_EQ(run({font, "-T", "my.enc", "-a"}).status, 0);
    auto first = files_below(tree());
    child_result r = run({font, "-T", "my.enc", "-a"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_below(tree()), first);
}

TEST_F(Install, AFailedRunLeavesTheTreeAsItWas) {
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
    dir.write("plain-file", "");
    std::string home = dir.path("plain-file/tree");
    child_result r = run({font, "-a"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "! can't create directory " + home + ": Not a directory");
    EXPECT_EQ(file_names(files_below(dir.path("work"))), names{});
}

TEST_F(Install, AFreshProcessFindsEveryFileThroughTheNewDatabase) {
    ASSERT_EQ(run({font, "-T", "my.enc", "-a"}).status, 0);
    // "!!" elements: only the database may answer.
    test_support::run_options options;
    options.inherit_environment = true;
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
        test_support::run_result found = test_support::run_program(
            test_support::built_program("trove"), {"find", "--format", w.format, w.name}, options);
        EXPECT_EQ(found.out, tree() + "/" + w.dir + w.name + "\n") << w.format << found.err;
    }
}

}  // namespace
