// The metrix program as a whole: command line, output names, the map line, exit statuses and
// messages; and the output files, which replace earlier ones only after a successful run.
#include "metrix/driver.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <new>

#include "metrix/afm.h"
#include "metrix/model.h"
#include "metrix/options.h"
#include "metrix/output_files.h"
#include "metrix_in_helpers.h"
#include "resource_limits.h"
#include "scoped.h"
#include "skips.h"
#include "trove/trove.h"

namespace {

using namespace metrix;
using metrix_in_test::child_result;
using metrix_in_test::data_file;
using metrix_in_test::read_file;
using metrix_in_test::run_in_child;
using metrix_in_test::write_file;
using test_support::stream_holding;
using test_support::temp_tree;
using names = std::vector<std::string>;
namespace fs = std::filesystem;

const char *const usage_text =
    "Usage: metrix FILE[.afm] [OPTION]... [FILE[.tfm]]\n"
    "  Convert an Adobe font metric file to TeX font metric format.\n"
    "   or: metrix FILE.vpl [OUT]     compile a VPL file into OUT.vf and OUT.tfm\n"
    "   or: metrix FILE.pl [OUT]      compile a PL file into OUT.tfm\n"
    "   or: metrix --show FILE.tfm|FILE.vf  print a TFM or VF file as its PL or VPL\n"
    "\n"
    "-a                  install the fonts into the texmf tree of TEXMFHOME\n"
    "-c REAL             use REAL for height of small caps made with -V [0.8]\n"
    "-e REAL             widen (extend) characters by a factor of REAL\n"
    "-f TAGS             turn on the OpenType features TAGS (smcp,onum; -liga, -kern off)\n"
    "-F                  with -v or -V, write the VF file and its TFM file too\n"
    "-l SCRIPT[.LANG]    choose the features' script and language system [latn, else DFLT]\n"
    "-O                  use octal for all character codes in the vpl file\n"
    "-p ENCFILE          read/download ENCFILE for the PostScript encoding\n"
    "-s REAL             oblique (slant) characters by REAL, generally <<1\n"
    "-t ENCFILE          read ENCFILE for the encoding of the vpl file\n"
    "-T ENCFILE          equivalent to -p ENCFILE -t ENCFILE\n"
    "-u                  output only characters from encodings, nothing extra\n"
    "-v FILE[.vpl]       make a VPL file for conversion to VF\n"
    "-V SCFILE[.vpl]     like -v, but synthesize smallcaps as lowercase\n"
    "--proof OUT.pdf TFMNAME...\n"
    "                    write a PDF proof of the TeX fonts TFMNAME and exit\n"
    "--info FONT         show a font file's names, scripts and features, and exit.\n"
    "--help              print this message and exit.\n"
    "--version           print version number and exit.\n"
    "\n"
    "Email bug reports to metrix-bugs@lists.example.org.\n";

// The program run in `dir`, finding its inputs there and in the fixtures.
child_result run_in(const temp_tree &dir, const names &args) {
    // The run's own directory comes first, so a copy of basic.afm placed there is read instead of
    // the fixture. The tests on overwritten inputs depend on this order.
    std::string path = std::string(".;") + TROVE_TEST_DATA_DIR;
    return metrix_in_test::run_metrix(dir.root(), args,
                                      {{"AFMFONTS", path}, {"TEXPSHEADERS", path}});
}

// Every file and directory below `dir`, relative to it, sorted.
names tree_of(const temp_tree &dir) {
    // Directory iteration has no fixed order, hence the sort. The generic form has forward slashes
    // on Windows too, so the expected names are the same on both systems.
    names found;
    for (const auto &e : fs::recursive_directory_iterator(dir.root())) {
        found.push_back(fs::relative(e.path(), dir.root()).generic_string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Each test gets a fresh, empty directory, in which the program runs and leaves its outputs.
class MetrixRun : public ::testing::Test {
  protected:
    child_result run(const names &args) { return run_in(dir, args); }
    temp_tree dir;
};

TEST_F(MetrixRun, WithoutArgumentsAsksForAFile) {
    child_result r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "metrix: Need at least one file argument.\n"
              "Try `metrix --help' for more information.\n");
}

TEST_F(MetrixRun, HelpAndVersionAloneAreAnswered) {
    child_result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage_text);
    EXPECT_EQ(r.err, "");
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // Compares the first line with its newline. If the output had no newline, find would give
    // npos, npos + 1 is 0, and the empty string would fail the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "metrix(t) (lumen(t) 5.90a) 8.1\n");
    // The newline in front makes sure the library's version starts a line of its own; its number
    // is left open.
    EXPECT_NE(r.out.find("\ntrove version \n"), std::string::npos);
    EXPECT_EQ(r.err, "");
    // Neither option may leave a file in the directory.
    EXPECT_TRUE(dir.names().empty());
}

// Runs that end before looking any file up make no shared block, whose creation would cost
// them more than all their work. With the block traced, a run that attached one says so.
TEST_F(MetrixRun, HelpVersionAndUsageErrorsMakeNoBlock) {
    std::string path = std::string(".;") + TROVE_TEST_DATA_DIR;
    for (const names &args : {names{}, names{"--help"}, names{"--version"}, names{"basic", "-e"},
                              names{"basic", "-v", "x.vpl", "-p"}}) {
        child_result r = metrix_in_test::run_metrix(dir.root(), args,
                                                    {{"AFMFONTS", path}, {"TROVE_DEBUG", "128"}});
        // The two cases with one argument are --help and --version, which succeed; the empty
        // command line and the options without an argument fail.
        EXPECT_EQ(r.status, args.size() == 1 ? 0 : 1) << testing::PrintToString(args);
        EXPECT_EQ(r.err.find("trvdebug:"), std::string::npos)
            << testing::PrintToString(args) << "\n"
            << r.err;
    }
    // The counterpart: a real conversion under the same setting does print the trace. Without it,
    // the missing trace above could simply mean that tracing was not on.
    child_result converted = metrix_in_test::run_metrix(
        dir.root(), {"basic"}, {{"AFMFONTS", path}, {"TROVE_DEBUG", "128"}});
    EXPECT_EQ(converted.status, 0);
    // rfind from position 0 can match at the start only, so the trace must be the first thing on
    // standard error.
    EXPECT_EQ(converted.err.rfind("trvdebug:metrix: Start of hash tables initialisation.\n", 0), 0u)
        << converted.err;
}

// The cases show how names are made: the TFM file keeps the directory given to it but always ends
// in .tfm, so out.bin gives out.tfm, while the map line has the bare base name. A VPL name gets
// .vpl only if it has no suffix, so sc.x stays. In the map line the slant comes before the
// extension whatever the order of the options, and an encoding appears only through -p or -T, not
// through -t. An unknown option also swallows the argument after it.
TEST(MetrixRuns, ConversionsNameTheirOutputsAndPrintTheMapLine) {
    struct {
        names args;
        const char *map_line;
        names made;  // what the run adds to its directory
        const char *err = "";
    } cases[] = {
        {{"basic"}, "basic Example-Roman\n", {"basic.tfm"}},
        {{"basic.afm", "out"}, "out Example-Roman\n", {"out.tfm"}},
        {{"basic.afm", "out.bin"}, "out Example-Roman\n", {"out.tfm"}},
        {{"basic.afm", "dir.d/out"}, "out Example-Roman\n", {"dir.d/out.tfm"}},
        {{"sub/basic.afm"}, "basic Example-Roman\n", {"sub/basic.tfm"}},
        {{"basic.afm", "-s", ".2", "-p", "my.enc", "xyzro"},
         "xyzro Example-Roman \" .2 SlantFont MyEncoding ReEncodeFont \" <my.enc\n",
         {"xyzro.tfm"}},
        {{"basic", "-T", "my.enc"},
         "basic Example-Roman \" MyEncoding ReEncodeFont \" <my.enc\n",
         {"basic.tfm"}},
        {{"basic", "-e", "0.01"}, "basic Example-Roman \" 0.01 ExtendFont \"\n", {"basic.tfm"}},
        // The printer gets the number the metrics were made with, without the blanks.
        {{"basic", "-e", " 1.5\t"}, "basic Example-Roman \" 1.5 ExtendFont \"\n", {"basic.tfm"}},
        {{"basic", "-e", "+2.", "-s", "1E-1"},
         "basic Example-Roman \" 1E-1 SlantFont +2. ExtendFont \"\n",
         {"basic.tfm"}},
        {{"basic", "-s", "-.1", "-e", "1.2"},
         "basic Example-Roman \" -.1 SlantFont 1.2 ExtendFont \"\n",
         {"basic.tfm"}},
        {{"basic", "-/o", "-u", "-c", ".7", "-t", "lig.enc"},
         "basic Example-Roman\n",
         {"basic.tfm"}},
        {{"basic.afm", "--help", "y"},
         "basic Example-Roman\n",
         {"basic.tfm"},
         "Unknown option --help y will be ignored.\n"},
        {{"basic", "-x"},
         "basic Example-Roman\n",
         {"basic.tfm"},
         "Unknown option -x  will be ignored.\n"},
        {{"basic", "-v", "a", "-v", "b"}, "basic Example-Roman\n", {"a.vpl", "b.vpl", "basic.tfm"}},
        {{"basic", "-V", "sc.x"}, "basic Example-Roman\n", {"basic.tfm", "sc.x"}},
    };
    for (const auto &c : cases) {
        temp_tree dir;
        // The dot in this directory's name must not be taken for the suffix of dir.d/out.
        fs::create_directories(dir.path("dir.d"));
        fs::create_directories(dir.path("sub"));
        fs::copy_file(data_file("basic.afm"), dir.path("sub/basic.afm"));
        // The directories and the copied font are there before the run. Taking them down first
        // lets the comparison below cover the whole tree, so a stray temporary file would fail the
        // case.
        names before = tree_of(dir);
        child_result r = run_in(dir, c.args);
        std::string label = c.args.back();
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_EQ(r.out, c.map_line) << label;
        EXPECT_EQ(r.err, c.err) << label;
        names expected = before;
        expected.insert(expected.end(), c.made.begin(), c.made.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tree_of(dir), expected) << label;
    }
}

// Each -v opens its file, but only the last one is written to. The first is still installed at the
// end, with nothing in it.
TEST_F(MetrixRun, TwoVplFilesLeaveTheFirstEmpty) {
    child_result r = run({"basic", "-v", "a", "-v", "b"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(dir.path("a.vpl")), 0u);
    std::string vpl = read_file(dir.path("b.vpl"));
    // The title line repeats the command line, so the same conversion under other arguments gives
    // a different VPL file.
    EXPECT_EQ(
        vpl.substr(0, vpl.find('\n') + 1),
        "(VTITLE Created by " + test_support::built_program("metrix") + " basic -v a -v b)\n");
    EXPECT_NE(vpl.find("(FAMILY TeX-basic-CSC)\n"), std::string::npos);
}

// A command line that must fail and the complete text it must print on standard error.
struct failure_case {
    names args;
    std::string err;
};

// A failing run: its status, its exact messages, and that it leaves nothing behind.
void expect_failures(const std::vector<failure_case> &cases) {
    for (const failure_case &c : cases) {
        // A fresh directory for each case, so that whatever is found in it afterwards comes from
        // this run alone.
        temp_tree dir;
        child_result r = run_in(dir, c.args);
        std::string label = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(dir.names(), names{}) << label;
    }
}

TEST(MetrixFailures, CommandLineErrors) {
    // Fatal messages begin with the executable's file name as stored on disk.
    const std::string fatal = test_support::on_win32 ? "metrix.exe: fatal: " : "metrix: fatal: ";
    // The smallest extension factor lies between 0.005, refused here, and 0.01, which the
    // conversions accept. Numbers must be plain decimals: hexadecimal, radix and unfinished
    // exponent forms are refused, as are empty or blank text and anything after the number. 1e999
    // is well formed but too large to be represented. In -/t the slash is skipped and t still
    // wants its argument, hence the usage text.
    expect_failures({
        {{"basic", "-e"}, usage_text},
        {{"basic", "-v", "out", "-p"}, usage_text},
        {{"basic", "-/t"}, usage_text},
        {{"basic", "-e", "0.005"}, "! Bad extension factor\n"},
        {{"basic", "-e", "x2"}, "! Bad extension factor\n"},
        {{"basic", "-e", "1e999"}, "! Bad extension factor\n"},
        {{"basic", "-s", "slanted"}, "! Bad slant parameter\n"},
        // Text that is no whole number would not reproduce the metrics at print time.
        {{"basic", "-e", "1.5x"}, "! Bad extension factor\n"},
        {{"basic", "-e", ""}, "! Bad extension factor\n"},
        {{"basic", "-e", " "}, "! Bad extension factor\n"},
        {{"basic", "-e", "1.5 2"}, "! Bad extension factor\n"},
        {{"basic", "-e", "1e"}, "! Bad extension factor\n"},
        {{"basic", "-s", "0x10"}, "! Bad slant parameter\n"},
        {{"basic", "-s", "."}, "! Bad slant parameter\n"},
        {{"basic", "-s", "8#17"}, "! Bad slant parameter\n"},
        {{"basic", "-s", ""}, "! Bad slant parameter\n"},
        {{"basic", "-c", "0"}, "! Bad small caps height\n"},
        {{"basic", "-c", "none"}, "! Bad small caps height\n"},
        {{"basic", "-v", "no/such/dir/x"}, "! can't open vpl output file\n"},
        {{"basic.afm", "-s", "0.2", "y", "-v", "z"}, "! need at most two non-option arguments\n"},
        {{"basic", "no/such/dir/x"}, "! can't open tfm output file\n"},
        {{"nonexist", "-v", "x"}, fatal + "afm file `nonexist.afm' not found.\n"},
        {{"basic", "-v", "x", "-p", "nonexist.enc"},
         fatal + "PostScript header file `nonexist.enc' not found.\n"},
    });
}

TEST(MetrixFailures, ScaledMetricsBeyondThirtyTwoBits) {
    // Extending fails at the first character, whose width becomes 250 * 1e30. Slanting moves
    // points sideways by height times the factor, so the space, with no height, passes, and A with
    // its height of 700 is the first to fail. The caret marks how far the line had been read.
    expect_failures({
        {{"basic", "-e", "1e30"},
         "! transformed value out of range; check the -e and -s factors\n"
         "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n\n              ^\n"},
        {{"basic", "-s", "-1e30", "-v", "x"},
         "! transformed value out of range; check the -e and -s factors\n"
         "C 65 ; WX 600 ; N A ; B 0 0 500 700 ;\n\n                                    ^\n"},
    });
}

// An earlier conversion's files, which a failed run must leave as they are.
class MetrixEarlierOutputs : public MetrixRun {
  protected:
    void SetUp() override {
        write_file(dir.path("out.tfm"), "earlier tfm");
        write_file(dir.path("out.vpl"), "earlier vpl");
        // One name where 256 are needed, so the file fails while its list is being read.
        write_file(dir.path("bad.enc"), "/Bad [ /a ]\n");
        // A valid font with a bad line at its end: the run fails only after the whole font has
        // been read, when the VPL output is already open.
        fs::copy_file(data_file("basic.afm"), dir.path("broken.afm"));
        std::ofstream(dir.path("broken.afm"), std::ios::app) << "XHeight tall\n";
    }
    // Besides the contents, the list of names is checked, which would show a temporary file left
    // beside the outputs.
    void expect_untouched() {
        EXPECT_EQ(read_file(dir.path("out.tfm")), "earlier tfm");
        EXPECT_EQ(read_file(dir.path("out.vpl")), "earlier vpl");
        EXPECT_EQ(dir.names(), (names{"bad.enc", "broken.afm", "out.tfm", "out.vpl"}));
    }
};

TEST_F(MetrixEarlierOutputs, FailedRunsLeaveThemAndNoTemporaries) {
    // One case for each stage at which a run can end: either encoding, the font itself, a bad
    // factor, a missing argument, a font that is not found, and one file name too many. All name
    // out as the VPL file before the point of failure.
    const names failing[] = {
        {"basic", "-v", "out", "-p", "bad.enc", "out"},
        {"basic", "-v", "out", "-t", "bad.enc", "out"},
        {"broken", "-v", "out", "out"},
        {"basic", "-v", "out", "-e", "0", "out"},
        {"basic", "-v", "out", "-e"},
        {"nonexist", "-v", "out", "out"},
        {"basic", "-v", "out", "out", "extra"},
    };
    for (const names &args : failing) {
        child_result r = run(args);
        EXPECT_EQ(r.status, 1) << args[4];
        expect_untouched();
    }
}

TEST_F(MetrixEarlierOutputs, ASuccessfulRunReplacesThemKeepingTheirMode) {
    // A mode that a newly created file would not normally get, so it can only have been carried
    // over from the earlier file.
    fs::permissions(dir.path("out.tfm"), fs::perms(0640));
    temp_tree fresh;
    // The reference is made with the same arguments in an empty directory. They have to be the
    // same, because the VPL title holds the command line and the files are compared byte for byte.
    ASSERT_EQ(run_in(fresh, {"basic", "-v", "out", "out"}).status, 0);
    child_result r = run({"basic", "-v", "out", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.path("out.tfm")), read_file(fresh.path("out.tfm")));
    EXPECT_EQ(read_file(dir.path("out.vpl")), read_file(fresh.path("out.vpl")));
    if (test_support::on_posix) {  // Windows files have no mode bits to keep
        EXPECT_EQ(fs::status(dir.path("out.tfm")).permissions(), fs::perms(0640));
    }
    EXPECT_EQ(dir.names(), (names{"bad.enc", "broken.afm", "out.tfm", "out.vpl"}));
}

// A file the user may not write (on Windows: read-only) is not replaced behind their back.
TEST_F(MetrixEarlierOutputs, AFileThatMayNotBeWrittenIsNotReplaced) {
#ifndef _WIN32
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
#endif
    // On POSIX systems a rename needs permission on the directory only, so these bits alone would
    // not stop a temporary file from taking this one's place. The program has to look at the file
    // itself and refuse.
    fs::permissions(dir.path("out.vpl"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    child_result r = run({"basic", "-v", "out", "out"});
    // The owner's permission is given back before the checks, so that nothing after the run meets
    // a read-only file.
    fs::permissions(dir.path("out.vpl"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! can't open vpl output file\n");
    expect_untouched();
}

#ifndef _WIN32
// Files may grow to `bytes` only; a write beyond fails as on a full disk.
child_result run_with_file_limit(const temp_tree &dir, const names &args, rlim_t bytes) {
    // Only the font path is set, as the limited runs read no encoding file.
    std::string path = std::string(".;") + TROVE_TEST_DATA_DIR;
    return metrix_in_test::run_metrix(dir.root(), args, {{"AFMFONTS", path}},
                                      [bytes] { test_support::limit_file_size(bytes); });
}

#endif

TEST_F(MetrixEarlierOutputs, AFailedWriteOfEitherFileKeepsBoth) {
#ifdef _WIN32
    GTEST_SKIP() << test_support::no_resource_limits;
#else
    // The limit would keep the runs from creating the library's shared block, so this process
    // holds one for them.
    std::string shm = "metrix_in_" + std::to_string(getpid());
    // The name has to be in the environment before the library starts, here and in the runs below.
    test_support::set_variable("TROVE_SHM_NAME", shm.c_str());
    trv_initialize("metrix", "metrix");
    trv_block_status held;
    // Asking for the status attaches this process to the block. If that fails, the test stops,
    // since the limited runs could not make a block themselves.
    ASSERT_EQ(trv_shared_block_status(&held), 0);
    temp_tree fresh;
    // A run without a limit gives the sizes from which the limits are derived.
    ASSERT_EQ(run_in(fresh, {"basic", "-v", "out", "out"}).status, 0);
    auto tfm_size = static_cast<rlim_t>(fs::file_size(fresh.path("out.tfm")));
    // The second case needs a limit that lets the TFM file through and stops the VPL file, which
    // works only if the VPL file is the larger one.
    ASSERT_GT(fs::file_size(fresh.path("out.vpl")), tfm_size);
    // One byte less than the TFM file needs makes that file fail. With exactly its size the TFM
    // file is complete and the VPL file fails.
    struct {
        rlim_t limit;
        const char *err;
    } cases[] = {
        {tfm_size - 1, "! can't write tfm output file\n% LIGKERN ff l =: ffl ;\n^\n"},
        {tfm_size, "! can't write vpl output file\n% LIGKERN ff l =: ffl ;\n^\n"},
    };
    for (const auto &c : cases) {
        child_result r = run_with_file_limit(dir, {"basic", "-v", "out", "out"}, c.limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // In the second case a complete new TFM file existed, yet the earlier one must still be in
        // place: the two are replaced together or not at all.
        expect_untouched();
    }
#endif
}

TEST_F(MetrixRun, AFailedWriteIsFatal) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_devices;
    }
    // The device can be opened but refuses all data as if the disk were full, so the failure shows
    // only when the output is written out.
    fs::create_symlink("/dev/full", dir.path("full.tfm"));
    child_result r = run({"basic", "full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "! can't write tfm output file\n% LIGKERN ff l =: ffl ;\n^\n");
    // The link is the only entry, as before the run: it was neither replaced nor removed, and no
    // temporary file is beside it.
    EXPECT_EQ(dir.names(), names{"full.tfm"});
}

TEST_F(MetrixRun, OutputsNeverReplaceAnInput) {
    // The copies give each kind of clash a real file: a font that is itself named .tfm, an
    // encoding named .tfm, and a second name for the font.
    fs::copy_file(data_file("basic.afm"), dir.path("basic.afm"));
    fs::copy_file(data_file("basic.afm"), dir.path("foo.tfm"));
    fs::copy_file(data_file("my.enc"), dir.path("my.enc"));
    fs::copy_file(data_file("my.enc"), dir.path("enc.tfm"));
    // A hard link shares no part of its name with the font, so the clash can be found only by
    // comparing the files themselves.
    fs::create_hard_link(dir.path("basic.afm"), dir.path("hard.tfm"));
    // The messages show when a clash is found. One with the font comes before any line is read, so
    // no line is quoted. One with an encoding comes after the font, whose last line,
    // EndFontMetrics, is then quoted.
    std::vector<failure_case> cases = {
        {{"foo.tfm"}, "! tfm output file foo.tfm is an input file\n"},
        {{"basic", "hard"}, "! tfm output file hard.tfm is an input file\n"},
        {{"basic.afm", "-v", "basic.afm"}, "! vpl output file basic.afm is an input file\n"},
        {{"basic", "-v", "my.enc", "-t", "my.enc"},
         "! vpl output file my.enc is an input file\nEndFontMetrics\n\n^\n"},
        {{"basic", "-v", "x", "-p", "enc.tfm", "enc"},
         "! tfm output file enc.tfm is an input file\nEndFontMetrics\n\n^\n"},
    };
    if (test_support::on_posix) {  // symbolic links are a POSIX test here
        // The target is relative to the link, so it leads to the copy in the same directory.
        fs::create_symlink("basic.afm", dir.path("link.tfm"));
        cases.push_back({{"basic", "link"}, "! tfm output file link.tfm is an input file\n"});
    }
    names before = dir.names();
    std::string afm = read_file(dir.path("basic.afm"));
    for (const failure_case &c : cases) {
        child_result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(dir.names(), before) << c.args.back();
        // An overwritten input would keep its name, so the list of names alone is not enough.
        EXPECT_EQ(read_file(dir.path("basic.afm")), afm);
    }
}

// ---- the output files in-process ------------------------------------------------------------

TEST(MetrixOutputFiles, AWriteThatFailsIsFatalForEitherKind) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_devices;
    }
    temp_tree dir;
    std::error_code made_before;  // by the test, when this is its child
    fs::create_symlink("/dev/full", dir.path("full.vpl"), made_before);
    ASSERT_TRUE(fs::is_symlink(dir.path("full.vpl")));
    child_result r = run_in_child([&] {
        std::FILE *f = open_output(dir.path("full.vpl"), output_kind::vpl);
        // So short a text stays in the stream's buffer and fputs succeeds; it is check_output that
        // meets the error.
        std::fputs("(VTITLE)\n", f);
        check_output(f);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! can't write vpl output file\n");
}

// What happens to the output's place between its opening and the commit.
struct spoiler {
    const char *what;
    bool on_win32;  // Windows removes no directory that holds a file still open
    std::function<void(const temp_tree &)> spoil;
};

TEST(MetrixOutputFiles, APlaceSpoiledBeforeTheCommitIsAFailedWrite) {
    const spoiler spoilers[] = {
        {"the directory removed", false,
         [](const temp_tree &dir) { fs::remove_all(dir.path("out")); }},
        {"a directory in the file's place", true,
         [](const temp_tree &dir) { fs::create_directory(dir.path("out/x")); }},
    };
    for (const spoiler &s : spoilers) {
        if (test_support::on_win32 && !s.on_win32)
            continue;
        // Both kinds are tried because the message names the kind of the file that failed.
        for (output_kind kind : {output_kind::tfm, output_kind::vpl}) {
            temp_tree dir;
            fs::create_directories(dir.path("out"));
            child_result r = run_in_child([&] {
                std::FILE *f = open_output(dir.path("out/x"), kind);
                std::fputs("data", f);
                // The data is checked while the place is still good, so the failure must come from
                // the commit.
                check_output(f);
                s.spoil(dir);
                commit_outputs();
            });
            EXPECT_EQ(r.status, 1) << s.what;
            EXPECT_EQ(r.err, kind == output_kind::tfm ? "! can't write tfm output file\n"
                                                      : "! can't write vpl output file\n")
                << s.what;
            // The temporary file must be gone in both cases: nothing is left after the removal,
            // and otherwise only the directory that took the file's place.
            EXPECT_EQ(tree_of(dir), s.on_win32 ? (names{"out", "out/x"}) : names{}) << s.what;
        }
    }
}

TEST(MetrixOutputFiles, FatalErrorsRemoveTheTemporariesAndCommitsInstallThem) {
    temp_tree dir;
    // The first child ends in a fatal error before the commit. Neither final name may exist then,
    // nor a temporary file, although both outputs were open and written to.
    child_result r = run_in_child([&] {
        std::fputs("x", open_output(dir.path("a.tfm"), output_kind::tfm));
        std::fputs("y", open_output(dir.path("b.vpl"), output_kind::vpl));
        conv_error("! stop here");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.names(), names{});
    // The same two outputs, now committed, appear under their final names with their contents.
    r = run_in_child([&] {
        std::fputs("x", open_output(dir.path("a.tfm"), output_kind::tfm));
        std::fputs("y", open_output(dir.path("b.vpl"), output_kind::vpl));
        commit_outputs();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.names(), (names{"a.tfm", "b.vpl"}));
    EXPECT_EQ(read_file(dir.path("a.tfm")), "x");
    EXPECT_EQ(read_file(dir.path("b.vpl")), "y");
}

// An interrupt ends the run while its outputs are still open: their temporaries go all the same.
TEST(MetrixOutputFiles, AnInterruptRemovesTheTemporariesStillOpen) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        temp_tree dir;
        child_result r = run_in_child([&] {
            std::fputs("x", open_output(dir.path("a.tfm"), output_kind::tfm));
            std::fputs("y", open_output(dir.path("b.vpl"), output_kind::vpl));
            // The program must still end by the signal after removing its files: status 130 for
            // SIGINT and 143 for SIGTERM on POSIX systems.
            std::raise(signal_number);
        });
        // Dead of the signal: on Win32 the C runtime's default action gives status 3.
        EXPECT_EQ(r.status, test_support::on_win32 ? 3 : 128 + signal_number) << signal_number;
        EXPECT_EQ(dir.names(), names{}) << signal_number;
    }
}

TEST(MetrixOutOfMemory, ExhaustedMemoryIsReportedInTheConvertersStyle) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports huge requests itself";
#else
    child_result r = run_in_child([] {
        // The handler runs when an allocation fails, before any exception is thrown, and ends the
        // program with the message.
        std::set_new_handler(report_out_of_memory);
        // 2 to the power of 62 bytes is more than any current system can provide, so the request
        // fails without using up real memory.
        void *p = ::operator new (size_t{1} << 62);
        // Using the pointer gives the optimizer a reason to keep the allocation.
        std::printf("%p", p);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "! out of memory\n");
#endif
}

// ---- steps of the driver --------------------------------------------------------------------

TEST(MetrixFontSpace, SpaceCharacterThenCode32ThenScaledDefault) {
    // In the first case the character named space, 300 wide, wins over the one at code 32 with
    // 250. Without that name code 32 counts, and with neither the default is 500 times the
    // extension factor, so 1.5 gives 750.
    struct {
        const char *afm;
        float efactor;
        int expected;
    } cases[] = {
        {"C 32 ; WX 250 ; N blank ; B 0 0 0 0 ;\nC -1 ; WX 300 ; N space ; B 0 0 0 0 ;\n", 1.0f,
         300},
        {"C 32 ; WX 250 ; N blank ; B 0 0 0 0 ;\n", 1.0f, 250},
        {"C 33 ; WX 250 ; N blank ; B 0 0 0 0 ;\n", 1.0f, 500},
        {"C 33 ; WX 250 ; N blank ; B 0 0 0 0 ;\n", 1.5f, 750},
    };
    for (const auto &c : cases) {
        reset_model();
        // The factor is set before the font is read, because widths are scaled during reading.
        options.efactor = c.efactor;
        read_afm(stream_holding(c.afm));
        settle_font_space();
        EXPECT_EQ(font_space, c.expected) << c.afm;
    }
    // The model is global, so it is cleared for the tests that follow.
    reset_model();
}

TEST(MetrixOutputNames, SuffixesAndBaseNames) {
    // A slash, a backslash and a colon all end the directory part, and a dot before the last of
    // them is no suffix. The base loses .tfm, which leaves nothing of the name .tfm itself, while
    // a.b.c has a suffix but is returned whole.
    struct {
        const char *name;
        bool suffix;
        const char *base;
    } cases[] = {
        {"x", false, "x"},           {"x.tfm", true, "x"},     {"dir.d/out", false, "out"},
        {"dir\\a.b\\c", false, "c"}, {"c:x.tfm", true, "x"},   {"/a/b.tfm", true, "b"},
        {".tfm", true, ""},          {"a.b.c", true, "a.b.c"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(has_suffix(c.name), c.suffix) << c.name;
        EXPECT_EQ(output_base_of(c.name), c.base) << c.name;
    }
}

}  // namespace
