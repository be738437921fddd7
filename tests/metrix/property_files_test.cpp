// metrix FILE.vpl, FILE.pl and --show as a user runs them: the files written (or not), the
// messages with the line they are about, and the raw fonts found along the search path.
#include <gtest/gtest.h>

#include <filesystem>

#include "metrix_in_helpers.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

namespace {

using metrix_in_test::child_result;
using test_support::temp_tree;

// A virtual font drawn from the font "raw", whose MAPFONT gives no checksum.
const char *const small_vpl =
    "(VTITLE small)\n"
    "(DESIGNUNITS R 1000)\n"
    "(MAPFONT D 0\n"
    "   (FONTNAME raw)\n"
    "   )\n"
    "(LIGTABLE\n"
    "   (LABEL C A)\n"
    "   (KRN C V R -80)\n"
    "   (STOP)\n"
    "   )\n"
    "(CHARACTER C A (CHARWD R 700))\n"
    "(CHARACTER C V (CHARWD R 650) (MAP (SETCHAR C W)))\n";

// The raw font that small_vpl maps to. It supplies the checksum and design size that the VPL
// leaves out, so a VF built once this is compiled must hold octal 1234567 and 12 points. W is here
// because the virtual font draws its V with it.
const char *const raw_pl =
    "(CHECKSUM O 1234567)(DESIGNSIZE R 12)\n"
    "(CHARACTER C A (CHARWD R 0.7))(CHARACTER C W (CHARWD R 0.9))\n";

class PropertyFiles : public ::testing::Test {
  protected:
    // TFMFONTS is "." unless a test passes its own map, so a raw.tfm written by one run is found
    // by the next run in the same tree.
    child_result run(const std::vector<std::string> &args,
                     const std::map<std::string, std::string> &env = {{"TFMFONTS", "."}}) {
        return metrix_in_test::run_metrix(dir.root(), args, env);
    }
    bool exists(const std::string &name) { return std::filesystem::exists(dir.path(name)); }
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed read is recorded
    // with EXPECT_TRUE and the test goes on with an empty vf_file.
    metrix::vf_file vf(const std::string &name) {
        std::string error;
        std::optional<metrix::vf_file> v = metrix::read_vf_path(dir.path(name), error);
        EXPECT_TRUE(v) << error;
        return v.value_or(metrix::vf_file{});
    }
    temp_tree dir;
};

// raw.pl must be compiled first, because the VF takes the checksum and design size from raw.tfm.
// The kern of -80 in 1000 design units is -0.08; times 2^20 that is -83886.08, stored as -83886. V
// and W appear as their codes 86 and 87.
TEST_F(PropertyFiles, AVplGivesItsVfAndTfmWithTheRawFontsChecksum) {
    dir.write("raw.pl", raw_pl);
    dir.write("small.vpl", small_vpl);
    child_result r = run({"raw.pl"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"small.vpl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    metrix::vf_file v = vf("small.vf");
    EXPECT_EQ(v.comment, "small");
    EXPECT_EQ(v.fonts[0].checksum, 01234567u);
    EXPECT_EQ(v.fonts[0].design_size, 12u << 20);
    EXPECT_EQ(v.packets['V'].commands, (std::vector<std::string>{"set 87"}));
    std::string error;
    std::optional<metrix::tfm_file> tfm = metrix::read_tfm_path(dir.path("small.tfm"), error);
    ASSERT_TRUE(tfm) << error;
    EXPECT_EQ(tfm->checksum(), v.checksum);
    EXPECT_EQ(*metrix::program_of(*tfm, 'A', error), (std::vector<std::string>{"KRN 86 -83886"}));
}

TEST_F(PropertyFiles, OutputsGoUnderTheNameGivenOrTheFilesBaseName) {
    dir.mkdir("sub");
    dir.write("sub/raw.pl", raw_pl);
    ASSERT_EQ(run({"sub/raw.pl"}).status, 0);
    EXPECT_TRUE(exists("raw.tfm"));  // in the current directory
    // A name that already ends in .tfm is used as it stands.
    ASSERT_EQ(run({"sub/raw.pl", "other.tfm"}).status, 0);
    EXPECT_TRUE(exists("other.tfm"));
    dir.write("small.vpl", small_vpl);
    // For a VPL the one name given serves both outputs, and its directory is kept, unlike the
    // directory of the source file.
    ASSERT_EQ(run({"small.vpl", "sub/v"}).status, 0);
    EXPECT_TRUE(exists("sub/v.vf") && exists("sub/v.tfm"));
    EXPECT_FALSE(exists("sub/v.pl") || exists("small.tfm") || exists("raw.vf"));
}

// No run has made raw.tfm here, so the lookup along "." fails. That is only a warning: the status
// stays 0 and the VF is still written.
TEST_F(PropertyFiles, ARawFontNotFoundLeavesItsChecksumZeroWithAWarning) {
    dir.write("small.vpl", small_vpl);
    child_result r = run({"small.vpl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "Font raw.tfm of MAPFONT D 0 not found: its checksum in the vf file is 0 (not "
              "checked)\n");
    EXPECT_EQ(vf("small.vf").fonts[0].checksum, 0u);
}

TEST_F(PropertyFiles, AFatalErrorShowsItsLineAndWritesNothing) {
    dir.write("bad.vpl", "(MAPFONT D 0 (FONTNAME raw))\n(CHARACTER C A\n   (CHARWD R 1x))\n");
    // Stands for the output of an earlier run. It must keep its content, so the error has to stop
    // the program before the old file is opened for writing.
    dir.write("bad.tfm", "earlier");
    child_result r = run({"bad.vpl"});
    EXPECT_EQ(r.status, 1);
    // Column 14 is the 1 of "1x": three spaces, "(CHARWD" in columns 4 to 10, R in 12. The caret
    // therefore follows 13 spaces.
    EXPECT_EQ(r.err,
              "! bad.vpl:3:14: expected a real number of at most 18 digits after R\n"
              "   (CHARWD R 1x))\n"
              "             ^\n");
    EXPECT_FALSE(exists("bad.vf"));
    EXPECT_EQ(dir.read("bad.tfm"), "earlier");
}

TEST_F(PropertyFiles, AWarningShowsItsLineAndTheFontIsWritten) {
    dir.write("twice.pl",
              "(CHARACTER C A (CHARWD R 1))\n"
              "(LIGTABLE (LABEL C A) (KRN C A R 0.1) (STOP)\n"
              "   (LABEL C A) (KRN C A R 0.2) (STOP))\n");
    child_result r = run({"twice.pl"});
    EXPECT_EQ(r.status, 0);
    // A warning lacks the "! " that starts a fatal message. Column 5 is the L of the second LABEL,
    // just after its parenthesis, not the start of the KRN that differs.
    EXPECT_EQ(r.err,
              "twice.pl:3:5: C A already appeared in a LIGTABLE LABEL; the later program "
              "is kept\n"
              "   (LABEL C A) (KRN C A R 0.2) (STOP))\n"
              "    ^\n");
    EXPECT_TRUE(exists("twice.tfm"));
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores. The message is the whole error output but for its final newline.
struct refusal_case {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

// PropertyFiles is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class PropertyFilesRefusal : public PropertyFiles,
                             public ::testing::WithParamInterface<refusal_case> {};

TEST_P(PropertyFilesRefusal, EndsWithItsMessage) {
    const refusal_case &c = GetParam();
    dir.write("raw.pl", raw_pl);
    dir.write("small.vpl", small_vpl);
    // Ten bytes long, the size that the ShowOfNoTfm message reports.
    dir.write("junk.tfm", "not a font");
    dir.write("lone.vf", "");
    child_result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    // Holds for every case, so a refused run must leave no output behind. The tree also starts
    // without raw.tfm, which means that OutputReplacingItsRawFont is refused by the name alone,
    // not because a file is there to be overwritten.
    EXPECT_FALSE(exists("raw.tfm") || exists("small.vf") || exists("raw.vf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyFilesRefusal,
    ::testing::Values(
        refusal_case{
            "TooManyArguments", {"raw.pl", "a", "b"}, "! need at most two non-option arguments"},
        refusal_case{"AnOptionAfterTheFile",
                     {"small.vpl", "-F"},
                     "! compiling a property list takes no options, only the output name: -F"},
        refusal_case{"Unreadable", {"none.pl"}, "! can't read none.pl: No such file or directory"},
        refusal_case{"OutputReplacingItsRawFont",
                     {"small.vpl", "raw"},
                     "! the virtual font's tfm file raw.tfm would replace the font raw that its "
                     "MAPFONT D 0 names; give another output name"},
        refusal_case{"ShowWithoutAFile",
                     {"--show"},
                     "! --show takes one TFM or VF file: metrix --show FILE.tfm or FILE.vf"},
        refusal_case{"ShowOfAnotherKind",
                     {"--show", "raw.pl"},
                     "! --show takes one TFM or VF file: metrix --show FILE.tfm or FILE.vf"},
        refusal_case{"ShowOfAMissingFile", {"--show", "none.tfm"}, "! can't find none.tfm"},
        refusal_case{"ShowOfNoTfm",
                     {"--show", "junk.tfm"},
                     "! junk.tfm is not a TFM file that TeX loads: file of 10 bytes is no "
                     "whole TFM"},
        refusal_case{
            "ShowOfNoVf", {"--show", "lone.vf"}, "! lone.vf is not a VF file: no VF preamble"}),
    [](const auto &info) { return std::string(info.param.name); });

// Three runs of --show over one VF: with its TFM on the search path, with a raw font there whose
// checksum differs, and with no TFM to be found. Only the last is fatal.
TEST_F(PropertyFiles, ShowFindsTheVirtualFontsTfmAlongThePath) {
    dir.write("raw.pl", raw_pl);
    dir.write("small.vpl", small_vpl);
    ASSERT_EQ(run({"raw.pl"}).status, 0);
    ASSERT_EQ(run({"small.vpl"}).status, 0);
    dir.mkdir("fonts");
    // With small.tfm gone from the current directory, only the TFMFONTS entry can lead to it.
    std::filesystem::rename(dir.path("small.tfm"), dir.path("fonts/small.tfm"));
    child_result r = run({"--show", "small.vf"}, {{"TFMFONTS", dir.path("fonts")}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text is rebuilt from the binary files, so it differs from small_vpl: sizes are multiples
    // of the design size (700 of 1000 units show as 0.7), and the checksum and design size of raw
    // appear although the source gave neither.
    EXPECT_EQ(r.out,
              "(VTITLE small)\n"
              "(FAMILY )\n"
              "(CODINGSCHEME )\n"
              "(DESIGNSIZE R 10.0)\n"
              "(COMMENT DESIGNSIZE IS IN POINTS)\n"
              "(COMMENT OTHER SIZES ARE MULTIPLES OF DESIGNSIZE)\n"
              "(CHECKSUM O 16000431)\n"
              "(MAPFONT D 0\n"
              "   (FONTNAME raw)\n"
              "   (FONTCHECKSUM O 1234567)\n"
              "   (FONTAT R 1.0)\n"
              "   (FONTDSIZE R 12.0)\n"
              "   )\n"
              "(LIGTABLE\n"
              "   (LABEL C A)\n"
              "   (KRN C V R -0.08)\n"
              "   (STOP)\n"
              "   )\n"
              "(CHARACTER C A\n"
              "   (CHARWD R 0.7)\n"
              "   )\n"
              "(CHARACTER C V\n"
              "   (CHARWD R 0.65)\n"
              "   (MAP\n"
              "      (SETCHAR C W)\n"
              "      )\n"
              "   )\n");
    // A raw font of another checksum is named, and the text still shown.
    dir.write("other.pl", "(CHECKSUM O 7)(CHARACTER C W (CHARWD R 0.9))");
    // Puts a raw.tfm with checksum 7 into the one directory on the path, while the VF still
    // records octal 1234567.
    ASSERT_EQ(run({"other.pl", "fonts/raw"}).status, 0);
    std::string shown = r.out;
    r = run({"--show", "small.vf"}, {{"TFMFONTS", dir.path("fonts")}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(r.err, "Font raw.tfm has another checksum than MAPFONT D 0 of the vf file says\n");
    // No such directory is made, so small.tfm can't be found, and without it there are no metrics
    // to show.
    r = run({"--show", "small.vf"}, {{"TFMFONTS", dir.path("nowhere")}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "! the TFM file small.tfm of small.vf was not found: it holds the virtual "
              "font's metrics\n");
}

}  // namespace
