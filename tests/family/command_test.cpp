// The metrix-family program, whole: the table of a dry run, an install into a tree with its
// files in their places, twice the same tree, an uninstall that gives the tree back, a failing
// conversion that leaves the tree as it was, and bad input refused before anything is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_names;
using test_support::files_below;
using test_support::read_file;
using test_support::run_result;
using test_support::temp_tree;
using names = std::vector<std::string>;

// A small AFM of the family Sample; `extra` goes before the metrics.
std::string sample_afm(const std::string &style, const std::string &weight, int angle,
                       const std::string &family = "Sample", const std::string &extra = "") {
    // The metrics are the same for each font, so fonts differ in names, weight, angle and extra.
    // extra goes after the first line because a file that does not begin with StartFontMetrics is
    // refused. The 8 after StartCharMetrics has to match the number of C lines below. The zero is
    // 700 high, the same as CapHeight, which makes the figures lining ones.
    return "StartFontMetrics 4.1\n" + extra + "FontName " + family + "-" + style + "\nFullName " +
           family + " " + style + "\nFamilyName " + family + "\nWeight " + weight +
           "\nItalicAngle " + std::to_string(angle) +
           "\nCapHeight 700\nXHeight 500\n"
           "StartCharMetrics 8\n"
           "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
           "C 48 ; WX 500 ; N zero ; B 40 0 460 700 ;\n"
           "C 65 ; WX 600 ; N A ; B 0 0 590 700 ;\n"
           "C 86 ; WX 600 ; N V ; B 0 0 590 700 ;\n"
           "C 102 ; WX 300 ; N f ; B 10 0 320 710 ; L i fi ;\n"
           "C 105 ; WX 280 ; N i ; B 20 0 260 680 ;\n"
           "C 45 ; WX 333 ; N hyphen ; B 20 200 310 260 ;\n"
           "C 174 ; WX 560 ; N fi ; B 10 0 540 710 ;\n"
           "EndCharMetrics\n"
           "StartKernData\nStartKernPairs 1\nKPX A V -80\nEndKernPairs\nEndKernData\n"
           "EndFontMetrics\n";
}

// GoogleTest builds a new fixture for each test, so a test starts with its own four fonts and no
// installed tree, and nothing one test installs is seen by the next.
class FamilyCommand : public ::testing::Test {
  protected:
    // The tree directory is deliberately not made here: tests check that it is absent to show that
    // a run wrote nothing.
    void SetUp() override {
        dir.mkdir("work");
        dir.mkdir("tmp");
        // The weight word says nothing of the slope: Italic has the weight Regular and BoldItalic
        // the weight Bold. The slope comes from the angle set below.
        const std::pair<const char *, const char *> fonts[] = {{"Regular", "Regular"},
                                                               {"Italic", "Regular"},
                                                               {"Bold", "Bold"},
                                                               {"BoldItalic", "Bold"}};
        for (const auto &[style, weight] : fonts) {
            // "BoldItalic" contains "Italic" too, so both sloped fonts get -12 and are expected in
            // shape it; the two others get 0 and shape n.
            int angle = std::string(style).find("Italic") != std::string::npos ? -12 : 0;
            dir.write(std::string("fonts/Sample-") + style + ".afm",
                      sample_afm(style, weight, angle));
            // The Type 1 program lies beside its AFM under the same base name; the install is
            // expected to put it into the tree under fonts/type1.
            dir.write(std::string("fonts/Sample-") + style + ".pfb", "%!PS-AdobeFont-1.0\n");
        }
    }

    std::string tree() const { return dir.path("tree"); }
    std::string font(const std::string &style) const {
        return dir.path("fonts/Sample-" + style + ".afm");
    }
    // This order matters to the tests: the rows of the table and the lines of metrix.map are
    // expected in the order of the command line, m-n, m-it, b-n, b-it.
    names four_fonts() const {
        return {font("Regular"), font("Italic"), font("Bold"), font("BoldItalic")};
    }

    // Runs the built program as a child with the environment the tests rely on. Every run of a
    // test goes through here, so they share one tree, one fonts directory and one temporary
    // directory, and a second run finds what the first one left.
    run_result run(names args) const {
        test_support::run_options options;
        options.inherit_environment = true;
        // Relative font names are looked up from the working directory. It is an empty one, so
        // that Nowhere-Regular.afm is surely not there.
        options.cwd = dir.path("work");
        // TEXMFHOME sends the install into the test's own tree rather than the user's. TMP is a
        // directory of the test's own, so that a test can check that a run leaves nothing behind
        // in it. The process id gives test processes that run at the same time different values of
        // TROVE_SHM_NAME.
        options.env = {"TROVE_SHM_NAME=family_" + std::to_string(getpid()), "TEXMFHOME=" + tree(),
                       "T1FONTS=" + dir.path("fonts"), "AFMFONTS=" + dir.path("fonts"),
                       "TMP=" + dir.path("tmp")};
        return test_support::run_program(test_support::built_program("metrix-family"), args,
                                         options);
    }

    // A list given in more replaces the four fonts, it does not add to them:
    // install({font("Regular")}) installs a single font.
    run_result install(names more = {}) const {
        names args = {"--encodings", "T1", "sample"};
        for (const std::string &f : more.empty() ? four_fonts() : more)
            args.push_back(f);
        return run(args);
    }

    temp_tree dir{"family-command"};
};

// The dry run and the real install both have to begin with this text. They compare just its length
// of the output, since the report goes on after the table.
const std::string table =
    "family sample, encodings T1\n"
    "figures: one style, as the fonts have them\n"
    "FONT                        SERIES SHAPE SMALL CAPS\n"
    "Sample-Regular              m      n     none\n"
    "Sample-Italic               m      it    none\n"
    "Sample-Bold                 b      n     none\n"
    "Sample-BoldItalic           b      it    none\n";

TEST_F(FamilyCommand, ADryRunPrintsTheTableAndWritesNothing) {
    // The fonts are spelled out because install() passes no --dry-run.
    run_result r = run({"--dry-run", "--encodings", "T1", "sample", font("Regular"), font("Italic"),
                        font("Bold"), font("BoldItalic")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, table.size()), table);
    // T1 has 256 slots, so 248 empty ones mean that the sample's few glyphs fill eight. The list
    // runs in slot order, and grave and acute are the first two slots of T1.
    EXPECT_TRUE(r.out.substr(table.size())
                    .starts_with("T1 slots left empty in Sample-Regular, Sample-Italic, "
                                 "Sample-Bold, Sample-BoldItalic "
                                 "(248): grave acute"))
        << r.out;
    EXPECT_EQ(r.err, "");
    // Not even the directory may appear, and the check after it shows that temporary files are
    // gone as well.
    EXPECT_FALSE(fs::exists(tree()));
    EXPECT_EQ(test_support::names_in(dir.path("tmp")), names{});

    // With upright fonts alone, the italic place of both series is missing, and the report has to
    // name the two: m/it and b/it.
    r = run({"--dry-run", "--encodings", "T1", "sample", font("Regular"), font("Bold")});
    EXPECT_NE(r.out.find("\nno font for the series/shapes: m/it b/it\n"), std::string::npos)
        << r.out;
}

TEST_F(FamilyCommand, InstallsEveryFileInItsPlace) {
    run_result r = install();
    ASSERT_EQ(r.status, 0) << r.err;
    names want;
    // The list is built in sorted order, because it is compared element by element with the names
    // found. b-it comes before b-n, and "-t1-raw.tfm" before "-t1.tfm", since a hyphen sorts
    // before a full stop.
    for (const char *place : {"b-it", "b-n", "m-it", "m-n"}) {
        want.push_back(std::string("fonts/tfm/metrix/sample/sample-") + place + "-t1-raw.tfm");
        want.push_back(std::string("fonts/tfm/metrix/sample/sample-") + place + "-t1.tfm");
    }
    for (const char *style : {"Bold", "BoldItalic", "Italic", "Regular"})
        want.push_back(std::string("fonts/type1/metrix/sample/Sample-") + style + ".pfb");
    // The virtual fonts need a loop of their own: fonts/vf sorts after fonts/type1, so they can't
    // be added together with the metrics above. There is one for each place and none for the raw
    // fonts.
    for (const char *place : {"b-it", "b-n", "m-it", "m-n"})
        want.push_back(std::string("fonts/vf/metrix/sample/sample-") + place + "-t1.vf");
    want.push_back("ls-R");
    want.push_back("tex/latex/metrix/sample/T1sample.fd");
    want.push_back("tex/latex/metrix/sample/sample.manifest");
    want.push_back("tex/latex/metrix/sample/sample.sty");
    names got = file_names(files_below(tree()));
    // Names under fonts/enc and fonts/map are checked apart from the rest, because the directory
    // of the encoding file is left open here and just the end of its path is compared. The
    // conditional expression in the loop yields a reference to one of the two vectors, and
    // push_back works on that.
    names encodings, others;
    for (const std::string &name : got)
        (name.starts_with("fonts/enc/") || name.starts_with("fonts/map/") ? encodings : others)
            .push_back(name);
    EXPECT_EQ(others, want);
    // The size is asserted because both elements are indexed next. fonts/enc sorts before
    // fonts/map, so the encoding file is the first.
    ASSERT_EQ(encodings.size(), 2u);
    EXPECT_TRUE(encodings[0].ends_with("/metrix-t1.enc")) << encodings[0];
    EXPECT_EQ(encodings[1], "fonts/map/dvips/metrix/metrix.map");

    // This is the part the four map lines share, from the blank after the PostScript name to the
    // start of the program's file name. For Sample-Bold the whole line reads: sample-b-n-t1-raw
    // Sample-Bold " MetrixT1Encoding ReEncodeFont " <metrix-t1.enc <Sample-Bold.pfb.
    std::string line = " \" MetrixT1Encoding ReEncodeFont \" <metrix-t1.enc <Sample-";
    EXPECT_EQ(read_file(tree() + "/fonts/map/dvips/metrix/metrix.map"),
              "sample-m-n-t1-raw Sample-Regular" + line + "Regular.pfb\n" +
                  "sample-m-it-t1-raw Sample-Italic" + line + "Italic.pfb\n" +
                  "sample-b-n-t1-raw Sample-Bold" + line + "Bold.pfb\n" +
                  "sample-b-it-t1-raw Sample-BoldItalic" + line + "BoldItalic.pfb\n");
    EXPECT_EQ(r.out.substr(0, table.size()), table);
    // Just the end of the error output is compared, so other messages may come before this advice.
    EXPECT_TRUE(r.err.ends_with(
        "Load the family with \\usepackage{sample}: the package makes pdfTeX and dvipdfmx read "
        "metrix.map; dvips needs \"p +metrix.map\" in its config.ps.\n"))
        << r.err;
    EXPECT_EQ(test_support::names_in(dir.path("tmp")), names{});
}

TEST_F(FamilyCommand, TwiceGivesTheSameTreeAndAnInstallOfFewerFontsDropsTheRest) {
    ASSERT_EQ(install().status, 0);
    // Taken after the first install, this is what the second one has to reproduce: it must replace
    // its own files and map lines, not add to them.
    auto first = files_below(tree());
    run_result r = install();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_below(tree()), first);

    // The family is installed again with one font of the four. The files of the other three have
    // to go, though the command does not mention them.
    r = install({font("Regular")});
    ASSERT_EQ(r.status, 0) << r.err;
    names left;
    // The filter keeps the family's own directories. The encoding file, metrix.map and ls-R lie
    // outside them and are left out of this comparison.
    for (const std::string &name : file_names(files_below(tree()))) {
        if (name.find("/sample/") != std::string::npos)
            left.push_back(name);
    }
    EXPECT_EQ(
        left,
        (names{"fonts/tfm/metrix/sample/sample-m-n-t1-raw.tfm",
               "fonts/tfm/metrix/sample/sample-m-n-t1.tfm",
               "fonts/type1/metrix/sample/Sample-Regular.pfb",
               "fonts/vf/metrix/sample/sample-m-n-t1.vf", "tex/latex/metrix/sample/T1sample.fd",
               "tex/latex/metrix/sample/sample.manifest", "tex/latex/metrix/sample/sample.sty"}));
    // metrix.map is a file that families share, so it stays and its content has to be checked: one
    // newline means that the lines of the three dropped fonts are gone.
    std::string map = read_file(tree() + "/fonts/map/dvips/metrix/metrix.map");
    EXPECT_TRUE(map.starts_with("sample-m-n-t1-raw Sample-Regular ")) << map;
    EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 1);
}

TEST_F(FamilyCommand, UninstallRemovesExactlyWhatTheInstallWrote) {
    // A map line and a style file that are not the family's are put in place first. The install
    // has to add its lines to this metrix.map, and the uninstall has to take out those lines and
    // leave the file with the foreign one.
    dir.write("tree/fonts/map/dvips/metrix/metrix.map", "other Other\n");
    dir.write("tree/tex/latex/mine/mine.sty", "% mine\n");
    auto before = files_below(tree());
    ASSERT_EQ(install().status, 0);
    run_result r = run({"--uninstall", "sample"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto after = files_below(tree());
    // The install makes ls-R and the tree did not have it before, so it is left out of the
    // comparison; erasing a name that is absent would do no harm.
    after.erase("ls-R");
    EXPECT_EQ(after, before);
    EXPECT_NE(r.err.find("removed " + tree() + "/tex/latex/metrix/sample/sample.sty\n"),
              std::string::npos)
        << r.err;

    // The manifest went with the first uninstall. Without it the program does not know the family
    // as installed, so a second uninstall is an error and not a silent success.
    r = run({"--uninstall", "sample"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! no family sample is installed in " + tree() +
                         " (no tex/latex/metrix/sample/sample.manifest)\n");
}

// An encoding file that two families share stays while the other family needs it.
TEST_F(FamilyCommand, UninstallKeepsWhatAnotherFamilyNeeds) {
    ASSERT_EQ(install().status, 0);
    // The family name is the user's choice and need not be the font's own: Sample-Regular is
    // installed here as the family other, with the same encoding file as sample.
    ASSERT_EQ(run({"--encodings", "T1", "other", font("Regular")}).status, 0);
    ASSERT_EQ(run({"--uninstall", "sample"}).status, 0);
    names left = file_names(files_below(tree()));
    EXPECT_NE(std::find(left.begin(), left.end(), "tex/latex/metrix/other/other.sty"), left.end());
    // The file is searched for by the end of its name, since its directory is not fixed by this
    // test.
    bool encoding = false;
    for (const std::string &name : left)
        encoding = encoding || name.ends_with("/metrix-t1.enc");
    EXPECT_TRUE(encoding);
    // The map has to open with the line of other, so no line of sample may be left before it.
    EXPECT_TRUE(read_file(tree() + "/fonts/map/dvips/metrix/metrix.map")
                    .starts_with("other-m-n-t1-raw Sample-Regular "));
}

TEST_F(FamilyCommand, AFailingConversionLeavesTheTreeAsItWas) {
    // A working install comes first, so that the test would notice a failing run that removes or
    // replaces part of an older one.
    ASSERT_EQ(install().status, 0);
    auto before = files_below(tree());
    // The converter refuses a line this long; the family's own reading takes it.
    dir.write("fonts/Sample-Bold.afm",
              sample_afm("Bold", "Bold", 0, "Sample", "Comment " + std::string(300, 'x') + "\n"));
    // Sample-Bold is the third of the four fonts, so the command also holds fonts that convert.
    // Still, none of their new files may reach the tree.
    run_result r = install();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("! metrix failed on " + font("Bold") +
                                " for sample-b-n-t1; nothing was installed\n"))
        << r.err;
    EXPECT_EQ(files_below(tree()), before);
    // The temporary files have to be cleared on the failing path too, not just after a successful
    // install.
    EXPECT_EQ(test_support::names_in(dir.path("tmp")), names{});
}

TEST_F(FamilyCommand, BadInputIsRefusedBeforeAnythingIsWritten) {
    dir.write("fonts/Other-Regular.afm", sample_afm("Regular", "Regular", 0, "Other"));
    dir.write("fonts/notes.afm", "Some notes\n");
    // Sample-Book has the weight Regular and no slope, so it falls on the same place as
    // Sample-Regular, series m and shape n.
    dir.write("fonts/Sample-Book.afm", sample_afm("Book", "Regular", 0));
    // message is the whole of the error output, with its newline, so a second message would fail
    // the case too.
    struct bad {
        names args;
        std::string message;
    };
    const std::string regular = font("Regular");
    // The cases cover different stages: the family name, finding a file, reading it, comparing the
    // fonts with one another, and the option values. In the last one a valid T1 does not save the
    // list, since T2A beside it is unknown. Oldstyle figures are refused because the sample's zero
    // is as high as its capitals and an AFM offers no onum.
    for (const bad &b : {
             bad{{"sample", regular, dir.path("fonts/Other-Regular.afm")},
                 "! " + regular + " is of the family Sample, " +
                     dir.path("fonts/Other-Regular.afm") +
                     " of the family Other: give the fonts of one family\n"},
             bad{{"sample", dir.path("fonts/notes.afm")},
                 "! " + dir.path("fonts/notes.afm") +
                     " is no AFM file: it does not begin with StartFontMetrics\n"},
             bad{{"sample", regular, regular},
                 "! " + regular + " and " + regular + " are the same font, Sample-Regular\n"},
             bad{{"my-family", regular},
                 "! FAMILY my-family can't be an NFSS family name and a file name: use ASCII "
                 "letters and digits\n"},
             bad{{"sample", regular, dir.path("fonts/Sample-Book.afm")},
                 "! " + regular + " and " + dir.path("fonts/Sample-Book.afm") +
                     " are both series m, shape n; tell one's series with --series "
                     "FONT=SERIES\n"},
             bad{{"sample", "Nowhere-Regular.afm"},
                 "! font Nowhere-Regular.afm not found, as a file nor along the afm path\n"},
             bad{{"--figures", "oldstyle", "--encodings", "T1", "sample", regular},
                 "! --figures oldstyle: the fonts have lining figures only (no onum feature)\n"},
             bad{{"--encodings", "T1,T2A", "sample", regular},
                 "! --encodings T1,T2A: T2A is none of the encodings T1, OT1, TS1\n"},
         }) {
        run_result r = run(b.args);
        EXPECT_EQ(r.status, 1) << b.message;
        EXPECT_EQ(r.err, b.message);
        // Empty output shows that the refusal comes before the table is printed. The runs share
        // one tree, so the check below it would also catch a directory made by an earlier case.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(tree())) << b.message;
    }
    // A clash settled by --series installs.
    run_result r = run({"--dry-run", "--encodings", "T1", "--series", "Sample-Book=l", "sample",
                        regular, dir.path("fonts/Sample-Book.afm")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The setting moves Sample-Book from series m to l, so the two upright fonts no longer claim
    // one place.
    EXPECT_NE(r.out.find("\nSample-Book                 l      n     none\n"), std::string::npos)
        << r.out;
}

// A font whose licence reserves its names: the report says so; --rename installs its Type 1
// program and map line under PSNAME-SUFFIX.
TEST_F(FamilyCommand, ReservedNamesAreReportedAndRenamedOnRequest) {
    // This replaces the file SetUp wrote, adding the notice that the program looks for; the
    // program file after it gets a /FontName line that can be renamed. Sample-Bold stays without a
    // notice.
    dir.write("fonts/Sample-Regular.afm",
              sample_afm("Regular", "Regular", 0, "Sample",
                         "Comment Copyright 2020, with Reserved Font Name \"Sample\".\n"));
    dir.write("fonts/Sample-Regular.pfb",
              "%!PS-AdobeFont-1.0: Sample-Regular\n/FontName /Sample-Regular def\n");
    // Without --rename the report merely tells what the option would do, with SUFFIX as a literal
    // word in the name.
    run_result r = run({"--dry-run", "--encodings", "T1", "sample", font("Regular")});
    EXPECT_NE(r.out.find("\nSample-Regular: its licence reserves the font's names (the OFL's "
                         "Reserved Font Name); --rename SUFFIX installs it under "
                         "Sample-Regular-SUFFIX\n"),
              std::string::npos)
        << r.out;

    // Two fonts are given so that the run shows both outcomes: Sample-Regular, with the notice,
    // becomes Sample-Regular-Mx, while Sample-Bold keeps its name.
    r = run({"--rename", "Mx", "--encodings", "T1", "sample", font("Regular"), font("Bold")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nSample-Regular: its licence reserves the font's names (the OFL's "
                         "Reserved Font Name); installed as Sample-Regular-Mx\n"),
              std::string::npos)
        << r.out;
    // The /FontName entry changes, while the comment in the first line keeps the old name.
    EXPECT_EQ(read_file(tree() + "/fonts/type1/metrix/sample/Sample-Regular-Mx.pfb"),
              "%!PS-AdobeFont-1.0: Sample-Regular\n/FontName /Sample-Regular-Mx def\n");
    EXPECT_FALSE(fs::exists(tree() + "/fonts/type1/metrix/sample/Sample-Regular.pfb"));
    // The first word of a map line is made from family, series, shape and encoding, so renaming
    // leaves it as it was. The PostScript name and the program's file name change together.
    EXPECT_EQ(read_file(tree() + "/fonts/map/dvips/metrix/metrix.map"),
              "sample-m-n-t1-raw Sample-Regular-Mx \" MetrixT1Encoding ReEncodeFont \" "
              "<metrix-t1.enc <Sample-Regular-Mx.pfb\n"
              "sample-b-n-t1-raw Sample-Bold \" MetrixT1Encoding ReEncodeFont \" "
              "<metrix-t1.enc <Sample-Bold.pfb\n");
}

TEST_F(FamilyCommand, UsageErrorsPointToHelp) {
    // The file x.afm does not exist, yet the messages are about usage: the arguments are checked
    // before fonts are looked for. An empty message means that just the status is checked, as for
    // --series without its value.
    for (const auto &[args, message] : std::vector<std::pair<names, std::string>>{
             {{"sample"}, "give the FAMILY name and the font files"},
             {{"--colour", "sample", "x.afm"}, "unknown option --colour"},
             {{"sample", "x.afm", "--series"}, ""},
             {{"--uninstall", "sample", "x.afm"}, "--uninstall takes no fonts"},
         }) {
        run_result r = run(args);
        EXPECT_EQ(r.status, 1);
        if (!message.empty()) {
            // Usage errors begin with the program's name and point to --help, unlike errors in the
            // input, which begin with "! ".
            EXPECT_EQ(r.err, "metrix-family: " + message +
                                 "\nTry `metrix-family --help' for more information.\n");
        }
    }
    run_result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: metrix-family [OPTION]... FAMILY FONTFILE...\n"));
}

#ifdef TROVE_TEST_READS_FONT_FILES
// Series and shapes of OpenType fonts from their OS/2 and post tables.
TEST_F(FamilyCommand, PlacesOpenTypeFontsByTheirTables) {
    std::string fonts = TROVE_TEST_FONT_DIR;
    // The fonts are given in the order of the rows expected below. Weight and width join into one
    // series, so the semibold condensed font is sbc, and the oblique one gets shape sl where the
    // italic gets it.
    run_result r = run({"--dry-run", "--encodings", "T1", "testa", fonts + "/testa-regular.otf",
                        fonts + "/testa-italic.otf", fonts + "/testa-bold.otf",
                        fonts + "/testa-semicond.otf", fonts + "/testa-oblique.otf"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Small capitals need the converter's -f; without it they are left out, as the report says.
    bool features = r.err.empty();
    // Empty error output is taken to mean that the converter accepts features. Regular and Bold
    // then show real small capitals; otherwise the same rows have to read none.
    std::string sc = features ? "real (sc)" : "none";
    EXPECT_NE(r.out.find("FONT                        SERIES SHAPE SMALL CAPS\n"
                         "Testa-Regular               m      n     " +
                         sc +
                         "\n"
                         "Testa-Italic                m      it    none\n"
                         "Testa-Bold                  b      n     " +
                         sc +
                         "\n"
                         "Testa-SemiBoldCondensed     sbc    n     none\n"
                         "Testa-Oblique               m      sl    none\n"),
              std::string::npos)
        << r.out;
    // One figure style either way: the italic, condensed and oblique fonts have no onum, and
    // a family switches its figures only where every font has both styles.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "family testa, encodings T1\nfigures: one style, as the fonts have them\n");
}

// The converter writes a Type 1 program of an OpenType font; --rename gives it the new name.
TEST_F(FamilyCommand, ReservedNamesOfAnOpenTypeFontRenameItsType1Program) {
    std::string fonts = TROVE_TEST_FONT_DIR;
    run_result r = run({"--rename", "Mx", "--encodings", "T1", "testa",
                        fonts + "/testa-regular.otf", fonts + "/testa-bold.otf"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string program = read_file(tree() + "/fonts/type1/metrix/testa/Testa-Regular-Mx.pfb");
    EXPECT_NE(program.find("/FontName /Testa-Regular-Mx def"), std::string::npos);
    // Testa-Bold keeps its name although --rename is given, as Sample-Bold does in the test with
    // AFM files.
    EXPECT_TRUE(fs::exists(tree() + "/fonts/type1/metrix/testa/Testa-Bold.pfb"));
    std::string map = read_file(tree() + "/fonts/map/dvips/metrix/metrix.map");
    // Both fonts have onum: two figure styles, where the converter takes -f.
    std::string figures =
        r.err.find("takes no OpenType features") == std::string::npos ? "-lf" : "";
    EXPECT_NE(map.find("testa-m-n-t1" + figures + "-raw Testa-Regular-Mx "), std::string::npos)
        << map;
    EXPECT_NE(map.find(" <Testa-Regular-Mx.pfb\n"), std::string::npos) << map;
    EXPECT_NE(map.find("testa-b-n-t1" + figures + "-raw Testa-Bold "), std::string::npos) << map;
}
#endif

}  // namespace
