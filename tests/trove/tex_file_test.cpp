// Formats: where each search path comes from, its debug dump, the order in which find-file
// tries names, opening, and the command line of generation.
#include "trove/tex_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../process/process_helpers.h"
#include "case_name.h"
#include "fake_fs_fixture.h"
#include "formats_child.h"
#include "resource_limits.h"
#include "scoped.h"
#include "skips.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/paths.h"
#include "trove/trove.h"

namespace {

using formats_test::outcome;
using formats_test::run_child;
using formats_test::temp_tree;

using environment = std::vector<std::pair<std::string, std::string>>;

/// Runs body after starting the library as metrix on the tree's texmf.cnf.
outcome in_library(const temp_tree &tree, environment env, const std::function<void()> &body) {
    // The body runs in a child process, so the debug flags and format table it changes do not
    // reach the next run. env is the function's own copy, which lets TEXMFCNF be added without
    // touching the caller's list. The body reports to the test by printing, and the outcome holds
    // its output, its errors and its exit status, which is 0 if body returns.
    env.emplace_back("TEXMFCNF", tree.root());
    return run_child(env, [&] {
        trove::trv_initialize("tex-file-test", "metrix");
        trove::hash_memory_require();
        body();
        return 0;
    });
}

// The format must have a compiled-in path, since a std::string cannot be built from a null pointer
// and the table may hold null entries.
std::string compiled(trv_file_format format) {
    return trove::trv_compile_time_paths[format];
}

// Adds the program name in front and the full stop and newline behind, so callers pass the bare
// message without its final stop.
std::string fatal(const std::string &text) {
    return formats_test::invocation_name() + ": fatal: " + text + ".\n";
}

// One row sets up the environment and the whole text of texmf.cnf, then gives the expected path
// and the expected description of where it came from.
struct path_case {
    const char *what;
    trv_file_format format;
    environment env;
    const char *cnf;
    std::string path;  // "@" stands for the compiled-in path
    const char *source;
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const path_case &c, std::ostream *os) {
    *os << c.what;
}

class FormatPath : public ::testing::TestWithParam<path_case> {};

// The child prints the path and its source on two lines, and the parent compares both at once.
// Standard error must stay empty, so a warning about the configuration fails the case too.
TEST_P(FormatPath, ComesFromTheStrongestSourceWithDefaultsInserted) {
    const auto &c = GetParam();
    temp_tree tree;
    tree.write("texmf.cnf", c.cnf);
    auto result = in_library(tree, c.env, [&] {
        // This call has to come before the source is read from the table, because building the
        // path is what fills that field in.
        const std::string &path = trove::trv_init_format(c.format);
        std::printf("%s\n%s\n", path.c_str(), trove::trv_format_table[c.format].source->c_str());
    });
    std::string expected = c.path;
    // Replaces the first "@" only, so a row can use the compiled-in path once. For "/c;@;/d" the
    // mark sits at index 3 and the neighbouring elements stay as they are.
    if (auto at = expected.find('@'); at != expected.npos) {
        expected.replace(at, 1, compiled(c.format));
    }
    EXPECT_EQ(result.out, expected + "\n" + c.source + "\n");
    EXPECT_EQ(result.err, "");
}

// Shared by the rows in which the plain AFMFONTS variable wins, as opposed to the one qualified
// with the program's name.
const char *const env_afm = "AFMFONTS environment variable";

// An empty element is filled from the next weaker source: "/x;;/y" over a texmf.cnf value of "/c"
// gives "/x;/c;/y", and a lone ";" gives just "/c". A variable set to the empty string counts as
// unset. In the database row leading "!!" pairs are dropped repeatedly, so "!!!!/b" becomes "/b"
// and "!!!/d" keeps one mark as "!/d", while the marks at the end of "/e!!" stay.
INSTANTIATE_TEST_SUITE_P(
    Sources, FormatPath,
    ::testing::Values(
        path_case{"compiled", TRV_FMT_AFM, {}, "", "@", "compile-time paths.h"},
        path_case{"cnf", TRV_FMT_AFM, {}, "AFMFONTS = /c\n", "/c", "texmf.cnf"},
        path_case{
            "cnf with default", TRV_FMT_AFM, {}, "AFMFONTS = /c;;/d\n", "/c;@;/d", "texmf.cnf"},
        path_case{"env over cnf",
                  TRV_FMT_AFM,
                  {{"AFMFONTS", "/x;;/y"}},
                  "AFMFONTS = /c\n",
                  "/x;/c;/y",
                  env_afm},
        path_case{"env of one semicolon",
                  TRV_FMT_AFM,
                  {{"AFMFONTS", ";"}},
                  "AFMFONTS = /c\n",
                  "/c",
                  env_afm},
        path_case{"env with default", TRV_FMT_AFM, {{"AFMFONTS", "/x;"}}, "", "/x;@", env_afm},
        path_case{"program env first",
                  TRV_FMT_AFM,
                  {{"AFMFONTS_metrix", "/p"}, {"AFMFONTS", "/q"}},
                  "",
                  "/p",
                  "AFMFONTS_metrix environment variable"},
        path_case{"empty program env",
                  TRV_FMT_AFM,
                  {{"AFMFONTS_metrix", ""}, {"AFMFONTS", "/q"}},
                  "",
                  "/q",
                  env_afm},
        path_case{
            "empty env", TRV_FMT_AFM, {{"AFMFONTS", ""}}, "AFMFONTS = /c\n", "/c", "texmf.cnf"},
        path_case{"qualified cnf",
                  TRV_FMT_AFM,
                  {},
                  "AFMFONTS.metrix = /m\nAFMFONTS = /c\n",
                  "/m",
                  "texmf.cnf"},
        path_case{
            "expanded", TRV_FMT_AFM, {}, "AFMFONTS = $R/{a,b}\nR = /r\n", "/r/a;/r/b", "texmf.cnf"},
        path_case{"OpenType fonts from the environment",
                  TRV_FMT_OPENTYPE,
                  {{"OPENTYPEFONTS", "/o;"}},
                  "OPENTYPEFONTS = /c\n",
                  "/o;/c",
                  "OPENTYPEFONTS environment variable"},
        path_case{"second variable's env",
                  TRV_FMT_TFM,
                  {{"TEXFONTS", "/t;"}},
                  "TFMFONTS = /f\nTEXFONTS = /g\n",
                  "/t;/f",
                  "TEXFONTS environment variable"},
        path_case{"first variable's env wins",
                  TRV_FMT_TFM,
                  {{"TEXFONTS", "/b"}, {"TFMFONTS", "/a"}},
                  "",
                  "/a",
                  "TFMFONTS environment variable"},
        path_case{"second variable's cnf", TRV_FMT_TFM, {}, "TEXFONTS = /tf\n", "/tf", "texmf.cnf"},
        path_case{"program format",
                  TRV_FMT_PROGRAM_TEXT,
                  {},
                  "TEXMF = /tm\n",
                  ".;/tm/metrix//",
                  "compile-time paths.h"},
        path_case{"program format's variable",
                  TRV_FMT_PROGRAM_BINARY,
                  {{"METRIXINPUTS", "/mi"}},
                  "",
                  "/mi",
                  "METRIXINPUTS environment variable"},
        path_case{"database marks dropped",
                  TRV_FMT_DB,
                  {{"TEXMFDBS", "!!/a;!!!!/b;!/c;!!!/d;/e!!"}},
                  "",
                  "/a;/b;!/c;!/d;/e!!",
                  "TEXMFDBS environment variable"}),
    test_support::case_name());

// The first call fixes the path at "/first". The second one returns that stored result even though
// the variable has changed in the same process by then.
TEST(FormatPath, IsBuiltOnceAndKeptWhenTheEnvironmentChanges) {
    temp_tree tree;
    auto result = in_library(tree, {{"AFMFONTS", "/first"}}, [] {
        trove::trv_init_format(TRV_FMT_AFM);
        test_support::set_variable("AFMFONTS", "/second");
        std::printf("%s\n", trove::trv_init_format(TRV_FMT_AFM).c_str());
    });
    EXPECT_EQ(result.out, "/first\n");
}

// The debug flag is raised after initialization, and the whole of standard error is compared, so
// an extra, missing or reordered line fails the test. The braces tell the two stages apart:
// ".;{/a,/b}" is shown before expansion and ".;/a;/b" as the final path. The format has no
// generation program, which leaves the last four fields at (none) or 0.
TEST(FormatPath, DebugDumpShowsEveryField) {
    temp_tree tree;
    tree.write("texmf.cnf", "AFMFONTS = .;{/a,/b}\n");
    auto result = in_library(tree, {}, [] {
        trove::trv_debug |= TRV_DEBUG_PATHS;
        trv_init_format(TRV_FMT_AFM);
    });
    EXPECT_EQ(result.err,
              "trvdebug:Search path for afm files (from texmf.cnf)\n"
              "trvdebug:  = .;/a;/b\n"
              "trvdebug:  before expansion = .;{/a,/b}\n"
              "trvdebug:  application override path = (none)\n"
              "trvdebug:  application config file path = (none)\n"
              "trvdebug:  texmf.cnf path = .;{/a,/b}\n"
              "trvdebug:  compile-time path = " +
                  compiled(TRV_FMT_AFM) +
                  "\n"
                  "trvdebug:  default suffixes = .afm\n"
                  "trvdebug:  other suffixes = (none)\n"
                  "trvdebug:  search only with suffix = 0\n"
                  "trvdebug:  numeric format value = 4\n"
                  "trvdebug:  runtime generation program = (none)\n"
                  "trvdebug:  extra program args = (none)\n"
                  "trvdebug:  program enabled = 0\n"
                  "trvdebug:  program enable level = 0\n");
}

// The trailing semicolon in "/e;" is filled with the texmf.cnf value "/g", giving "/e;/g", while
// the line before expansion still shows the raw variable. GENPK=1 appears as enabled with level 3.
// The variables in the program arguments are printed unexpanded, since expanding them is left to
// the moment a command is built.
TEST(FormatPath, DebugDumpOfAFormatWithAProgram) {
    temp_tree tree;
    tree.write("texmf.cnf", "GLYPHFONTS = /g\n");
    auto result = in_library(tree, {{"TEXPKS", "/e;"}, {"GENPK", "1"}}, [] {
        trove::trv_debug |= TRV_DEBUG_PATHS;
        trv_init_format(TRV_FMT_PK);
    });
    EXPECT_EQ(result.err,
              "trvdebug:Search path for pk files (from TEXPKS environment variable)\n"
              "trvdebug:  = /e;/g\n"
              "trvdebug:  before expansion = /e;\n"
              "trvdebug:  application override path = (none)\n"
              "trvdebug:  application config file path = (none)\n"
              "trvdebug:  texmf.cnf path = /g\n"
              "trvdebug:  compile-time path = " +
                  compiled(TRV_FMT_PK) +
                  "\n"
                  "trvdebug:  default suffixes = pk\n"
                  "trvdebug:  other suffixes = (none)\n"
                  "trvdebug:  search only with suffix = 1\n"
                  "trvdebug:  numeric format value = 1\n"
                  "trvdebug:  runtime generation program = genpk\n"
                  "trvdebug:  extra program args = --mfmode $FONTGEN_MODE --bdpi "
                  "$FONTGEN_BASE_DPI --mag $FONTGEN_MAG --dpi $TROVE_DPI\n"
                  "trvdebug:  program enabled = 1\n"
                  "trvdebug:  program enable level = 3\n");
}

// One child dumps two formats, so the test looks for fragments instead of comparing everything.
// Each fragment spans two adjacent lines, which ties the default and the other suffixes to the
// same dump: the first must show other suffixes, the second none at all.
TEST(FormatPath, DebugDumpOfMissingSuffixLists) {
    temp_tree tree;
    auto result = in_library(tree, {}, [] {
        trove::trv_debug |= TRV_DEBUG_PATHS;
        trv_init_format(TRV_FMT_PS_HEADER);
        trv_init_format(TRV_FMT_BITMAP_FONT);
    });
    EXPECT_NE(result.err.find("trvdebug:  default suffixes = (none)\n"
                              "trvdebug:  other suffixes = .pro .enc\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("trvdebug:  default suffixes = (none)\n"
                              "trvdebug:  other suffixes = (none)\n"),
              std::string::npos);
}

// The two results are independent: a value such as "0" turns the program off and still raises the
// level.
struct switch_case {
    const char *value;  // of GENTFM; nullptr leaves it unset
    bool enabled;
    int level;
};

// Unset and empty are different inputs, printed as "GENTFM=(unset)" and "GENTFM=", so a failure
// shows which of them it was.
void PrintTo(const switch_case &c, std::ostream *os) {
    *os << "GENTFM=" << (c.value ? c.value : "(unset)");
}

class GenerationSwitch : public ::testing::TestWithParam<switch_case> {};

// Initializing the format is enough to read the switch; no file has to be looked up.
TEST_P(GenerationSwitch, IsReadFromTheProgramsVariable) {
    const auto &c = GetParam();
    temp_tree tree;
    environment env;
    if (c.value)
        env.emplace_back("GENTFM", c.value);
    auto result = in_library(tree, env, [] {
        trove::trv_init_format(TRV_FMT_TFM);
        const auto &info = trove::trv_format_table[TRV_FMT_TFM];
        std::printf("%d %d\n", info.program_enabled ? 1 : 0, info.program_enable_level);
    });
    // The bool is promoted to int by to_string, so it reads "1" or "0" just like the child's %d
    // output.
    EXPECT_EQ(result.out, std::to_string(c.enabled) + " " + std::to_string(c.level) + "\n");
}

// Unset and empty leave level 0. The other values raise the level to 3, and of these the ones that
// start with "1" enable the program, so "1yes" does and "yes" does not.
INSTANTIATE_TEST_SUITE_P(Values, GenerationSwitch,
                         ::testing::Values(switch_case{nullptr, false, 0},
                                           switch_case{"", false, 0}, switch_case{"1", true, 3},
                                           switch_case{"1yes", true, 3}, switch_case{"0", false, 3},
                                           switch_case{"yes", false, 3}));

// Tries the numbers just outside the valid range at both ends: the last format is 44, so 45 is one
// too many and -1 one too few.
TEST(FormatPath, UnknownFormatIsFatal) {
    temp_tree tree;
    for (int number : {45, -1}) {
        auto result = in_library(
            tree, {}, [number] { trv_init_format(static_cast<trv_file_format>(number)); });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, fatal("trv_init_format: Unknown format " + std::to_string(number)));
    }
    // A search initializes its format first, so the message names trv_init_format even though the
    // caller used trv_find_file.
    auto find = in_library(tree, {}, [] { trv_find_file("x", TRV_FMT_LAST, 0); });
    EXPECT_EQ(find.err, fatal("trv_init_format: Unknown format 45"));
}

/// The names find-file searched, each as "name/must_exist", from the search trace.
std::string searched_names(const std::string &trace) {
    // A trace line beginning "trvdebug:start search(file=cmr10.afm, must_exist=0" becomes
    // "cmr10.afm/0". Results are joined by single spaces in trace order, and lines of other kinds
    // are skipped, so the whole of standard error can be passed in.
    std::istringstream lines(trace);
    std::string line, names;
    const std::string start = "trvdebug:start search(file=";
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, start.size(), start) != 0)
            continue;
        size_t comma = line.find(", must_exist=");
        if (comma == line.npos)
            continue;
        // The alias files are looked for once, at the first alias lookup: not a candidate.
        if (line.compare(start.size(), comma - start.size(), "texfonts.map") == 0)
            continue;
        if (!names.empty())
            names += " ";
        // The text ", must_exist=" is 13 characters long, so comma + 13 is the position of the
        // digit that follows it.
        names += line.substr(start.size(), comma - start.size()) + "/" + line[comma + 13];
    }
    return names;
}

// The expected field uses the form that searched_names returns; an empty string means that no
// search is started.
struct candidates_case {
    const char *what;
    trv_file_format format;
    const char *name;
    bool must_exist;
    environment env;
    const char *expected;
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const candidates_case &c, std::ostream *os) {
    *os << c.what;
}

class FindFile : public ::testing::TestWithParam<candidates_case> {};

// Nothing is written into the tree, so no candidate is found and the search runs through its
// complete list. The child must therefore print (none), and the order is read from the trace on
// standard error, which is also shown when the comparison fails.
TEST_P(FindFile, TriesCandidatesInOrder) {
    const auto &c = GetParam();
    temp_tree tree;
    // The row's environment is const, so AFMFONTS is added to a copy. It names a directory that
    // this test does not create.
    auto env = c.env;
    env.emplace_back("AFMFONTS", tree.path("afm"));
    auto result = in_library(tree, env, [&] {
        trove::trv_debug |= TRV_DEBUG_SEARCH;
        auto found = trove::trv_find_file(c.name, c.format, c.must_exist);
        std::printf("%s\n", found ? found->c_str() : "(none)");
    });
    EXPECT_EQ(searched_names(result.err), c.expected) << result.err;
    EXPECT_EQ(result.out, "(none)\n");
}

const environment single_suffix{{"allow_multiple_suffixes", "0"}};

// The suffixed name comes before the bare one, and must_exist adds a final round marked 1. For AFM
// that round repeats just the bare name, while suffix-only formats repeat each suffixed name: "x"
// as OFM gives x.ofm/0 x.tfm/0 x.ofm/1 x.tfm/1. With multiple suffixes off, "font.xyz" is tried as
// it stands, but "font.x" still gets ".afm". A suffix-only format without suffixes has no
// candidate.
INSTANTIATE_TEST_SUITE_P(
    Order, FindFile,
    ::testing::Values(
        candidates_case{
            "bare name must exist", TRV_FMT_AFM, "cmr10", true, {}, "cmr10.afm/0 cmr10/0 cmr10/1"},
        candidates_case{
            "bare name trusting", TRV_FMT_AFM, "cmr10", false, {}, "cmr10.afm/0 cmr10/0"},
        candidates_case{
            "other extension gets the suffix", TRV_FMT_AFM, "a.b", false, {}, "a.b.afm/0 a.b/0"},
        candidates_case{"suffix in another case",
                        TRV_FMT_AFM,
                        "CMR10.AFM",
                        true,
                        {},
                        "CMR10.AFM/0 CMR10.AFM/1"},
        candidates_case{"three-letter extension with single suffixes", TRV_FMT_AFM, "font.xyz",
                        false, single_suffix, "font.xyz/0"},
        candidates_case{"one-letter extension with single suffixes", TRV_FMT_AFM, "font.x", false,
                        single_suffix, "font.x.afm/0 font.x/0"},
        candidates_case{"single suffixes by n",
                        TRV_FMT_AFM,
                        "font.xyz",
                        false,
                        {{"allow_multiple_suffixes", "no"}},
                        "font.xyz/0"},
        candidates_case{"multiple suffixes by t",
                        TRV_FMT_AFM,
                        "font.xyz",
                        false,
                        {{"allow_multiple_suffixes", "true"}},
                        "font.xyz.afm/0 font.xyz/0"},
        candidates_case{"suffix only, trusting", TRV_FMT_TFM, "cmr10", false, {}, "cmr10.tfm/0"},
        candidates_case{
            "suffix only, must exist", TRV_FMT_TFM, "cmr10", true, {}, "cmr10.tfm/0 cmr10.tfm/1"},
        candidates_case{
            "suffix only, name with suffix", TRV_FMT_TFM, "cmr10.tfm", false, {}, "cmr10.tfm/0"},
        candidates_case{
            "two default suffixes", TRV_FMT_OFM, "x", true, {}, "x.ofm/0 x.tfm/0 x.ofm/1 x.tfm/1"},
        candidates_case{"second default suffix counts", TRV_FMT_OFM, "x.tfm", false, {}, "x.tfm/0"},
        candidates_case{"no suffixes, suffix only", TRV_FMT_BITMAP_FONT, "x", true, {}, ""},
        candidates_case{"other suffix", TRV_FMT_PS_HEADER, "x.enc", false, {}, "x.enc/0"},
        candidates_case{"no default suffixes", TRV_FMT_PS_HEADER, "x", false, {}, "x/0"}),
    test_support::case_name());

// The files exist on a fake disk; reads lists the expected read probes in order, and found is the
// resulting path or the text "(none)".
struct probe_case {
    const char *what;
    trv_file_format format;
    const char *name;
    bool must_exist;
    std::vector<std::string> files;
    std::vector<std::string> reads;
    const char *found;
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const probe_case &c, std::ostream *os) {
    *os << c.what;
}

class FindFileOnDisk : public ::testing::TestWithParam<probe_case> {};

// The trace tests show which names are searched for; this one shows which paths the search really
// touches. The child prints one line for each read probe and then "=> " with the result, so probes
// and outcome are compared in one string.
TEST_P(FindFileOnDisk, ProbesTheCandidatesInOrder) {
    const auto &c = GetParam();
    temp_tree tree;
    // Both variables are set in every case because the rows mix two formats; the variable of the
    // other format goes unused.
    environment env{{"AFMFONTS", "/fonts"}, {"TFMFONTS", "/fonts"}};
    auto result = in_library(tree, env, [&] {
        // The fake is installed inside the body, after the library has started, so the start
        // itself still works on the real tree. It stays in force until the body ends.
        trove_search_fake::scoped_fake_file_system disk;
        for (const auto &file : c.files)
            disk.fs.add_file(file);
        auto found = trove::trv_find_file(c.name, c.format, c.must_exist);
        for (const auto &read : disk.fs.probes_of("read"))
            std::printf("%s\n", read.c_str());
        std::printf("=> %s\n", found ? found->c_str() : "(none)");
    });
    std::string expected;
    for (const auto &read : c.reads)
        expected += read + "\n";
    EXPECT_EQ(result.out, expected + "=> " + c.found + "\n");
}

// The first row stops after one probe although the bare file exists too. In the suffix-only row
// "/fonts/cmr10.tfm" is read twice, once in the trusting round and once in the must-exist round,
// and the existing bare file is not probed.
INSTANTIATE_TEST_SUITE_P(Probes, FindFileOnDisk,
                         ::testing::Values(probe_case{"suffix first",
                                                      TRV_FMT_AFM,
                                                      "cmr10",
                                                      true,
                                                      {"/fonts/cmr10", "/fonts/cmr10.afm"},
                                                      {"/fonts/cmr10.afm"},
                                                      "/fonts/cmr10.afm"},
                                           probe_case{"bare name after the suffix",
                                                      TRV_FMT_AFM,
                                                      "cmr10",
                                                      false,
                                                      {"/fonts/cmr10"},
                                                      {"/fonts/cmr10.afm", "/fonts/cmr10"},
                                                      "/fonts/cmr10"},
                                           probe_case{"bare name never for suffix-only formats",
                                                      TRV_FMT_TFM,
                                                      "cmr10",
                                                      true,
                                                      {"/fonts/cmr10"},
                                                      {"/fonts/cmr10.tfm", "/fonts/cmr10.tfm"},
                                                      "(none)"},
                                           probe_case{"name with its suffix as it is",
                                                      TRV_FMT_TFM,
                                                      "cmr10.tfm",
                                                      false,
                                                      {"/fonts/cmr10.tfm"},
                                                      {"/fonts/cmr10.tfm"},
                                                      "/fonts/cmr10.tfm"}),
                         test_support::case_name());

// The path ends in "//", so subdirectories are searched as well. The suffixed file lies deeper
// than the bare one and still wins, because a candidate is searched along the whole path before
// the next is tried. One trace entry proves that the search ended there.
TEST(FindFile, StopsAtTheFirstFileFound) {
    temp_tree tree;
    std::string with_suffix = tree.write("afm/sub/cmr10.afm", "");
    tree.write("afm/cmr10", "");
    auto result = in_library(tree, {{"AFMFONTS", tree.path("afm") + "//"}}, [] {
        trove::trv_debug |= TRV_DEBUG_SEARCH;
        auto found = trove::trv_find_file("cmr10", TRV_FMT_AFM, true);
        std::printf("%s\n", found ? found->c_str() : "(none)");
    });
    EXPECT_EQ(result.out, with_suffix + "\n");
    EXPECT_EQ(searched_names(result.err), "cmr10.afm/0");
}

// Goes through the C interface, which hands back an allocated string that the caller has to free;
// freeing null is allowed, so the failing case needs no branch.
TEST(FindFile, FindsTheBareNameWhenNoSuffixedOneExists) {
    temp_tree tree;
    std::string bare = tree.write("afm/cmr10", "");
    auto result = in_library(tree, {{"AFMFONTS", tree.path("afm")}}, [] {
        char *found = trv_find_file("cmr10", TRV_FMT_AFM, 0);
        std::printf("%s\n", found ? found : "(none)");
        std::free(found);
    });
    EXPECT_EQ(result.out, bare + "\n");
}

// Both files are on disk, but the ls-R database of the tree lists just old.afm. Without must_exist
// the database's answer is final, so new.afm is reported as missing; with it the disk is searched
// too and the file turns up.
TEST(FindFile, TrustsTheDatabasesUnlessTheFileMustExist) {
    temp_tree tree;
    tree.write("t/ls-R", "% ls-R -- filename database.\n\n./afm:\nold.afm\n");
    std::string listed = tree.write("t/afm/old.afm", "");
    std::string unlisted = tree.write("t/afm/new.afm", "");
    // The tree has to be named in TEXMFDBS for its ls-R to be read. AFMFONTS carries no leading
    // "!!", which leaves the disk open to the must-exist search.
    tree.write("texmf.cnf",
               "TEXMFDBS = " + tree.path("t") + "\nAFMFONTS = " + tree.path("t//") + "\n");
    auto result = in_library(tree, {}, [] {
        for (auto [name, must_exist] : {std::pair{"old.afm", false}, std::pair{"new.afm", false},
                                        std::pair{"new.afm", true}}) {
            auto found = trove::trv_find_file(name, TRV_FMT_AFM, must_exist);
            std::printf("%s\n", found ? found->c_str() : "(none)");
        }
    });
    EXPECT_EQ(result.out, listed + "\n(none)\n" + unlisted + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(FindFile, TriesFontAliasesForFontFormatsOnly) {
    temp_tree tree;
    tree.write("map/texfonts.map", "ptmr8r tir\n");
    std::string tfm = tree.write("fonts/ptmr8r.tfm", "");
    tree.write("fonts/ptmr8r.afm", "");
    environment env{{"TEXFONTMAPS", tree.path("map")},
                    {"TFMFONTS", tree.path("fonts")},
                    {"AFMFONTS", tree.path("fonts")}};
    auto result = in_library(tree, env, [] {
        trove::trv_debug |= TRV_DEBUG_SEARCH;
        for (auto format : {TRV_FMT_TFM, TRV_FMT_AFM}) {
            auto found = trove::trv_find_file("tir", format, false);
            std::printf("%s\n", found ? found->c_str() : "(none)");
        }
    });
    EXPECT_EQ(result.out, tfm + "\n(none)\n");
    EXPECT_EQ(searched_names(result.err), "tir.tfm/0 ptmr8r.tfm/0 tir.afm/0 tir/0");
}

// Both names are missing from the font path, but generation starts for the must-exist request
// alone: standard error holds a single "Running" line, for cmr10. The program is given "cmr10"
// without the suffix, and the path it made is returned. The two spaces in the message surround an
// empty argument list.
TEST(FindFile, GeneratesTheNameAsAskedForWhenNothingIsFound) {
    temp_tree tree;
    std::string out = tree.mkdir("made");
    process_helpers::write_maker_script(tree.mkdir("bin"), "gentfm", out, ".tfm");
    // PATH is replaced by the tree's own directory, so the gentfm that runs is the script written
    // above and not an installed program.
    environment env{{"GENTFM", "1"},
                    {"PATH", tree.path("bin")},
                    {"MISSFONT_LOG", "0"},
                    {"TFMFONTS", tree.path("fonts")}};
    auto result = in_library(tree, env, [] {
        auto found = trove::trv_find_file("cmr10", TRV_FMT_TFM, true);
        std::printf("%s\n", found ? found->c_str() : "(none)");
        found = trove::trv_find_file("cmr12", TRV_FMT_TFM, false);
        std::printf("%s\n", found ? found->c_str() : "(none)");
    });
    EXPECT_EQ(result.out, out + "/cmr10.tfm\n(none)\n");
    EXPECT_EQ(result.err, "trove: Running gentfm  cmr10\n");
}

#ifdef _WIN32
/// Holds a file open without sharing it, as another program may on Win32: no other open of
/// it succeeds meanwhile, while its attributes still read.
class unshared_file {
  public:
    // A share mode of 0 refuses other opens for as long as this handle lives.
    explicit unshared_file(const std::string &name)
        : handle_(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~unshared_file() {
        // The child that replays this step cannot open the file while its parent holds it, so its
        // handle is invalid and must not be closed.
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    // Two copies would close the same handle twice.
    unshared_file(const unshared_file &) = delete;
    unshared_file &operator=(const unshared_file &) = delete;

  private:
    HANDLE handle_;
};
#endif

// The file is found, so the report must carry its full path and the system's reason, not the "not
// found" message. The process still ends with status 1.
TEST(OpenFile, FoundButNotOpenedReportsTheSystemError) {
    temp_tree tree;
    std::string name = tree.write("afm/sample.afm", "");
#ifdef _WIN32
    // The test holds the file; in its child, which replays this step, the open fails.
    const unshared_file held(name);
    // The C runtime maps a sharing violation to EACCES, whose message this is.
    const std::string error = "Permission denied";
#else
    // This is the message for EMFILE, the error once a process has used up its descriptors.
    const std::string error = "Too many open files";
#endif
    auto result = in_library(tree, {{"AFMFONTS", tree.path("afm")}}, [] {
        // No descriptor is left for the open, while the search itself needs none.
        if (test_support::resource_limits) {
            // Done as the last step before the call, when the library is already initialized.
            // Standard error is open by then, so the message can still be written.
            test_support::exhaust_descriptors();
        }
        trv_open_file("sample.afm", TRV_FMT_AFM);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, name + ": " + error + "\n");
}

// A null name is treated differently from a missing file: the process aborts with an assertion
// message instead of exiting with status 1.
TEST(FindFile, MissingNameIsAProgrammingError) {
    temp_tree tree;
    auto result = in_library(tree, {}, [] { trv_find_file(nullptr, TRV_FMT_AFM, 0); });
    EXPECT_EQ(result.status, test_support::aborted_status);
    EXPECT_EQ(result.err, "tex-file: assertion failed: name\n");
}

// Asks for "sample" without its suffix, so the same candidate search as in trv_find_file must lead
// to sample.afm before the file is opened.
TEST(OpenFile, ReadsTheFileFound) {
    temp_tree tree;
    tree.write("afm/sample.afm", "StartFontMetrics 2.0\n");
    auto result = in_library(tree, {{"AFMFONTS", tree.path("afm")}}, [] {
        FILE *file = trv_open_file("sample", TRV_FMT_AFM);
        // Starting as an empty string, the buffer prints as nothing if the read fails, so the
        // comparison fails instead of reading uninitialized memory.
        char line[64] = "";
        std::fgets(line, sizeof line, file);
        std::printf("%s", line);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "StartFontMetrics 2.0\n");
}

TEST(OpenFile, OpensBinaryFormatsInBinaryMode) {
    temp_tree tree;
    std::string name = tree.write("enc/x.enc", "");
    auto result = in_library(tree, {{"TEXPSHEADERS", tree.path("enc")}}, [] {
        trove::trv_debug |= TRV_DEBUG_FOPEN;
        trv_open_file("x.enc", TRV_FMT_PS_HEADER);
    });
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the arrow depends on the run and is left out of the comparison.
    EXPECT_EQ(result.err.rfind("trvdebug:fopen(" + name + ", rb) => ", 0), 0u) << result.err;
}

// The message uses the format's descriptive name, such as "PostScript header", and the name
// exactly as the caller gave it, not one of the suffixed candidates.
TEST(OpenFile, NotFoundIsFatalWithTheFormatAndTheNameAskedFor) {
    temp_tree tree;
    auto afm = in_library(tree, {}, [] { trv_open_file("nofont", TRV_FMT_AFM); });
    EXPECT_EQ(afm.status, 1);
    EXPECT_EQ(afm.err, fatal("afm file `nofont' not found"));
    auto header = in_library(tree, {}, [] { trv_open_file("x.enc", TRV_FMT_PS_HEADER); });
    EXPECT_EQ(header.err, fatal("PostScript header file `x.enc' not found"));
}

// Two messages are expected: the system error with the full path, and then the fatal one with the
// name asked for, because a file that cannot be read counts as not found.
TEST(OpenFile, UnreadableFileIsReportedAndNotFound) {
    if (test_support::on_win32) {
        GTEST_SKIP() << formats_test::no_unreadable_files;
    }
    temp_tree tree;
    std::string name = tree.write("afm/locked.afm", "");
    chmod(name.c_str(), 0);
    tree.write("texmf.cnf", "AFMFONTS = " + tree.path("afm") + "\n");
    // The directory must stay open to other users; otherwise the unprivileged child would fail at
    // the directory and not at the locked file.
    chmod(tree.path("afm").c_str(), 0755);
    // Uses run_child directly because root privileges have to be dropped before the library
    // starts, and because in_library offers no way to return a status of its own. Root ignores
    // permission bits, so the file would be readable to it.
    auto result = run_child({{"TEXMFCNF", tree.root()}}, [] {
        if (!formats_test::drop_root())
            return 77;
        trove::trv_initialize("tex-file-test", "metrix");
        trv_open_file("locked", TRV_FMT_AFM);
        return 0;
    });
    // Status 77 is the child's signal that it could not change user. It differs from the 1 of a
    // fatal error and the 0 of a normal return, so the three outcomes stay distinct.
    if (result.status == 77)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, name + ": Permission denied\n" + fatal("afm file `locked' not found"));
}

struct command_case {
    const char *what;
    trv_file_format format;
    const char *name;
    environment env;
    const char *expected;  // nullptr: no command
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const command_case &c, std::ostream *os) {
    *os << c.what;
}

class GenerationCommand : public ::testing::TestWithParam<command_case> {};

// Only builds the command and does not run it, so no program has to exist. A missing command is
// printed as (none), which also stands for a null expected value.
TEST_P(GenerationCommand, NamesTheProgramItsArgumentsAndTheFile) {
    const auto &c = GetParam();
    temp_tree tree;
    auto result = in_library(tree, c.env, [&] {
        auto command = trove::trv_generation_command(c.format, c.name);
        std::printf("%s\n", command ? command->c_str() : "(none)");
    });
    EXPECT_EQ(result.out, std::string(c.expected ? c.expected : "(none)") + "\n");
}

// A command is built only if the format has a program and its switch is on; GENTFM does nothing
// for AFM. Program, arguments and name are joined by single spaces, so empty arguments leave two:
// "gentfm  cmr10". Variables in the arguments are expanded, for example $FONTGEN_BASE_DPI to 600,
// while the name "a b" is added without quotes.
INSTANTIATE_TEST_SUITE_P(
    Commands, GenerationCommand,
    ::testing::Values(
        command_case{"disabled", TRV_FMT_TFM, "cmr10", {}, nullptr},
        command_case{"no program", TRV_FMT_AFM, "cmr10", {{"GENTFM", "1"}}, nullptr},
        command_case{"no arguments", TRV_FMT_TFM, "cmr10", {{"GENTFM", "1"}}, "gentfm  cmr10"},
        command_case{"expanded arguments",
                     TRV_FMT_BITMAP_FONT,
                     "cmr10",
                     {{"GENPK", "1"},
                      {"FONTGEN_MODE", "ljfour"},
                      {"FONTGEN_BASE_DPI", "600"},
                      {"FONTGEN_MAG", "1+0/600"},
                      {"TROVE_DPI", "600"}},
                     "genpk --mfmode ljfour --bdpi 600 --mag 1+0/600 --dpi 600 cmr10"},
        command_case{"name as given", TRV_FMT_TFM, "a b", {{"GENTFM", "1"}}, "gentfm  a b"}),
    test_support::case_name());

// Reads up to the terminating null pointer. A null list also gives an empty vector, so tests that
// expect no list compare the pointer itself.
std::vector<std::string> strings(const char *const *list) {
    std::vector<std::string> out;
    for (; list && *list; ++list)
        out.emplace_back(*list);
    return out;
}

// These lookups run in the test process itself, without starting the library. Numbers out of range
// at either end give null here, whereas trv_init_format treats them as fatal. Suffix lists are
// compared in order, since that is the order in which candidates are tried.
TEST(FormatFacts, CInterfaceGivesNamesAndSuffixes) {
    EXPECT_STREQ(trv_format_type_name(TRV_FMT_AFM), "afm");
    EXPECT_STREQ(trv_format_type_name(TRV_FMT_PS_HEADER), "PostScript header");
    EXPECT_STREQ(trv_format_type_name(TRV_FMT_CWEB), "cweb");
    // Pins the number of the last format, on which the 45 in the unknown-format test depends.
    EXPECT_EQ(TRV_FMT_OPENTYPE, 44);
    EXPECT_STREQ(trv_format_type_name(TRV_FMT_OPENTYPE), "opentype fonts");
    EXPECT_EQ(strings(trv_format_default_suffixes(TRV_FMT_OPENTYPE)),
              (std::vector<std::string>{".otf"}));
    EXPECT_EQ(strings(trv_format_default_suffixes(TRV_FMT_OFM)),
              (std::vector<std::string>{".ofm", ".tfm"}));
    EXPECT_EQ(strings(trv_format_other_suffixes(TRV_FMT_FMT)),
              (std::vector<std::string>{".efmt", ".efm"}));
    EXPECT_EQ(trv_format_default_suffixes(TRV_FMT_PICT), nullptr);
    EXPECT_EQ(trv_format_other_suffixes(TRV_FMT_AFM), nullptr);
    EXPECT_EQ(trv_format_type_name(TRV_FMT_LAST), nullptr);
    EXPECT_EQ(trv_format_default_suffixes(static_cast<trv_file_format>(-1)), nullptr);
}

// A relative directory would make the result depend on where the program is run, so "." must be a
// whole element and "./fonts" fails. Formats without a compiled-in path are skipped.
TEST(FormatFacts, CompiledInPathsNameNoRelativeDirectoryButDot) {
    for (int format = 0; format < TRV_FMT_LAST; ++format) {
        const char *path = trove::trv_compile_time_paths[format];
        if (!path)
            continue;
        std::string elements = path;
        std::stringstream split(elements);
        for (std::string element; std::getline(split, element, ';');) {
            // On Win32 the format table's own roots stand, which name a drive.
            const bool on_drive = !test_support::on_posix && element.size() > 2 &&
                                  element[1] == ':' && element[2] == '/';
            // An empty element fails as well: element[0] of an empty string is the null character,
            // which matches none of the choices. Elements starting with "{" or "$" are accepted
            // unexpanded, so what they expand to is not checked here.
            bool ok = element == "." || element[0] == '/' || element[0] == '{' ||
                      element[0] == '$' || on_drive;
            // A non-fatal check lets the loop go on, so one run reports every bad element together
            // with its format number.
            EXPECT_TRUE(ok) << "format " << format << ": " << element;
        }
    }
}

}  // namespace
