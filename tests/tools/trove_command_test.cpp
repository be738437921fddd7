// The trove command, run as a child process on a configuration of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "files.h"

namespace {

using test_support::run_result;

/// A temporary texmf tree with its texmf.cnf, removed at the end.
class command_tree : public test_support::temp_tree {
  public:
    command_tree() : temp_tree("trove-cmd") {}

    /// Runs trove with args; TEXMFCNF is cnf_dir below the tree, plus extra variables.
    /// `wrapper`, when given, is a command that runs trove and its arguments after its own.
    run_result run(const std::vector<std::string> &args,
                   const std::vector<std::string> &extra_env = {},
                   const std::string &cnf_dir = "cnf",
                   const std::vector<std::string> &wrapper = {}) const {
        // A name of this run alone, so that no block left by an earlier run is reused.
        const std::string block = test_support::unique_block_name("cmd");
        // These four entries hold for each run; the variables in extra_env are appended after
        // them. A name repeated there would stand twice in the list, so callers use it to add
        // names, not to replace one of these.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + root(),
                                        "TEXMFCNF=" + path(cnf_dir), "TROVE_SHM_NAME=" + block};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::string program = test_support::built_program("trove");
        std::vector<std::string> words = args;
        // With wrapper {"unshare", "-m", "sh"} and args {"find", "x"}, program becomes "unshare"
        // and words become "-m", "sh", the path of trove, "find", "x". The path of trove has to be
        // pushed into words before program is overwritten with the wrapper's own command.
        if (!wrapper.empty()) {
            words = std::vector<std::string>(wrapper.begin() + 1, wrapper.end());
            words.push_back(program);
            words.insert(words.end(), args.begin(), args.end());
            program = wrapper.front();
        }
        // The result is kept in a variable so that the block can be removed before returning.
        // Callers make their assertions afterwards, so a failing one can't leave the block of this
        // run behind.
        auto result = test_support::run_program(program, words, env, "", 30);
        test_support::remove_blocks(block);
        return result;
    }
};

// Ends the text of each usage error. The tests compare the whole of standard error with message
// plus hint, so changing the wording in trove means changing it here too.
const std::string hint = "Try `trove --help' for more information.\n";

// GoogleTest makes a new fixture object for each test, so each starts from a fresh tree. A test
// may therefore overwrite cnf/texmf.cnf or add files without touching what the others see.
class TroveCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        afm_ = tree_.write("fonts/afm/sample.afm", "StartFontMetrics 2.0\n");
        tree_.write("fonts/afm/other.afm", "");
        // A name that looks like an option: it can be asked for only after "--", which one of the
        // output cases does.
        tree_.write("fonts/afm/-dash.afm", "");
        tree_.write("fonts/opentype/sample.otf", "");
        // The directory $TEXMF/enc is not made by this fixture, yet the case for "PostScript
        // header" expects its path to be printed. The GREETING lines with a suffix are the values
        // for the program names "special" and "-odd", and NESTED shows that a value is expanded
        // through another variable.
        tree_.write("cnf/texmf.cnf", "TEXMF = " + tree_.root() +
                                         "\n"
                                         "AFMFONTS = $TEXMF/fonts/afm\n"
                                         "TEXPSHEADERS = $TEXMF/enc\n"
                                         "OPENTYPEFONTS = $TEXMF/fonts/opentype\n"
                                         "GREETING = hello\n"
                                         "GREETING.special = special hello\n"
                                         "GREETING.-odd = odd hello\n"
                                         "NESTED = $GREETING world\n");
    }
    command_tree tree_;
    std::string afm_;
};

// A command line that trove must refuse. The message is given without the "trove: " before it and
// without the newline and hint after it, since the test adds those.
struct usage_case {
    const char *what;
    std::vector<std::string> args;
    const char *message;  // after "trove: "
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const usage_case &c, std::ostream *os) {
    *os << c.what;
}

// Joins the tree of the fixture with one usage_case per test, so every case runs on a tree of its
// own.
class TroveUsage : public TroveCommand, public ::testing::WithParamInterface<usage_case> {};

// Status 2 sets a wrong command line apart from status 1, which the output cases expect when a
// well-formed question has no answer. Comparing the whole of both streams also rules out partial
// answers and further messages.
TEST_P(TroveUsage, IsReportedWithAHintAndStatusTwo) {
    const auto &c = GetParam();
    auto result = tree_.run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "trove: " + std::string(c.message) + "\n" + hint);
}

// The unguessable case puts a file that exists before the bad name, and standard output must still
// be empty: every name needs a format before the first answer is printed. Number 45 is refused
// while 44 is accepted among the output cases, which marks the upper end of the range. "AFM" is
// refused where "afm" is accepted, so type names are matched by case.
INSTANTIATE_TEST_SUITE_P(
    Errors, TroveUsage,
    ::testing::Values(
        usage_case{"nothing", {}, "no COMMAND given"},
        usage_case{"only options", {"--progname", "x"}, "no COMMAND given"},
        usage_case{"unknown option", {"--verbose", "var", "X"}, "unknown option `--verbose'"},
        usage_case{"progname without name", {"--progname"}, "option `--progname' needs a NAME"},
        usage_case{"unknown command", {"frob"}, "unknown command `frob'"},
        usage_case{"find without names", {"find", "--all"}, "find needs at least one NAME"},
        usage_case{"find unknown option", {"find", "-x", "a.afm"}, "unknown option `-x' of find"},
        usage_case{"find unguessable",
                   {"find", "sample.afm", "notes.xyz"},
                   "can't guess the format of `notes.xyz'; use --format"},
        usage_case{
            "find unknown format", {"find", "--format", "nope", "x"}, "unknown format `nope'"},
        usage_case{"find format out of range", {"find", "--format=45", "x"}, "unknown format `45'"},
        usage_case{"find format missing", {"find", "--format"}, "option `--format' needs a format"},
        usage_case{"path without format", {"path"}, "path needs exactly one format"},
        usage_case{"path two formats", {"path", "afm", "tfm"}, "path needs exactly one format"},
        usage_case{"path unknown format", {"path", "AFM"}, "unknown format `AFM'"},
        usage_case{"var without names", {"var"}, "var needs at least one NAME"},
        usage_case{"expand without text", {"expand", "--path"}, "expand needs exactly one TEXT"},
        usage_case{
            "expand unknown option", {"expand", "-p", "x"}, "unknown option `-p' of expand"}),
    test_support::case_name());

// A well-formed command line with its expected status and output. Status 1 goes with output as
// well: the names that were found are still printed when another one was not.
struct output_case {
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string out;  // "@" stands for the tree's root
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const output_case &c, std::ostream *os) {
    *os << c.what;
}

// The counterpart of TroveUsage for commands that are accepted: same fixture, different parameter
// type.
class TroveOutput : public TroveCommand, public ::testing::WithParamInterface<output_case> {};

TEST_P(TroveOutput, PrintsOneLineAnAnswerAndTellsByStatus) {
    const auto &c = GetParam();
    auto result = tree_.run(c.args);
    std::string expected = c.out;
    // Puts in the root for one "@" at a time, so that "@enc\n" becomes the root, a separator and
    // "enc\n". The cases write no slash after "@" because path("") has to supply it. The search
    // starts from the front on each pass, so the root must not contain "@" itself.
    for (size_t at; (at = expected.find('@')) != expected.npos;) {
        expected.replace(at, 1, tree_.path(""));
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, expected);
    // Holds for the cases with status 1 too: a name without an answer is told by the status alone,
    // without a message.
    EXPECT_EQ(result.err, "");
}

// A missing file leaves no line, but an unset variable leaves an empty one, so the lines of var
// still match its arguments by position. "missing.AFM" ends with 1 and not 2, which shows that its
// suffix was recognised and only the file was lacking. Plain expand replaces variables and keeps
// the braces; with --path the braces are expanded too, so "$GREETING/{a,b}" gives
// "hello/a;hello/b".
INSTANTIATE_TEST_SUITE_P(
    Commands, TroveOutput,
    ::testing::Values(
        output_case{"find guessed format", {"find", "sample.afm"}, 0, "@fonts/afm/sample.afm\n"},
        output_case{"find by suffix in another case", {"find", "missing.AFM"}, 1, ""},
        output_case{"find several in order",
                    {"find", "other.afm", "missing.afm", "sample.afm"},
                    1,
                    "@fonts/afm/other.afm\n@fonts/afm/sample.afm\n"},
        output_case{"find by type name",
                    {"find", "--format", "afm", "sample"},
                    0,
                    "@fonts/afm/sample.afm\n"},
        output_case{"find by number",
                    {"find", "--format=4", "--must-exist", "other"},
                    0,
                    "@fonts/afm/other.afm\n"},
        output_case{
            "find names after --", {"find", "--", "-dash.afm"}, 0, "@fonts/afm/-dash.afm\n"},
        output_case{
            "find all", {"find", "--all", "--format", "cnf", "texmf.cnf"}, 0, "@cnf/texmf.cnf\n"},
        output_case{"find all nothing", {"find", "--all", "none.afm"}, 1, ""},
        output_case{"find OpenType font by its suffix",
                    {"find", "sample.otf"},
                    0,
                    "@fonts/opentype/sample.otf\n"},
        output_case{"find OpenType font by number",
                    {"find", "--format=44", "sample.otf"},
                    0,
                    "@fonts/opentype/sample.otf\n"},
        output_case{"path", {"path", "afm"}, 0, "@fonts/afm\n"},
        output_case{"path of OpenType fonts", {"path", "opentype fonts"}, 0, "@fonts/opentype\n"},
        output_case{"path by long type name", {"path", "PostScript header"}, 0, "@enc\n"},
        output_case{"var", {"var", "GREETING", "NESTED"}, 0, "hello\nhello world\n"},
        output_case{
            "var unset", {"var", "GREETING", "UNSET", "NESTED"}, 1, "hello\n\nhello world\n"},
        output_case{"var as another program",
                    {"--progname", "special", "var", "GREETING"},
                    0,
                    "special hello\n"},
        output_case{"progname beginning with a dash",
                    {"--progname", "-odd", "var", "GREETING"},
                    0,
                    "odd hello\n"},
        output_case{"progname joined",
                    {"--progname=special", "--", "var", "GREETING"},
                    0,
                    "special hello\n"},
        output_case{"expand", {"expand", "$GREETING/{a,b}"}, 0, "hello/{a,b}\n"},
        output_case{"expand path", {"expand", "--path", "$GREETING/{a,b}"}, 0, "hello/a;hello/b\n"},
        output_case{
            "expand text beginning with a dash", {"expand", "--", "-$GREETING"}, 0, "-hello\n"}),
    test_support::case_name());

// Two directories on the configuration path each hold a texmf.cnf, and the answers must come in
// the order of that path.
TEST_F(TroveCommand, FindAllListsEveryFileAlongThePath) {
    tree_.write("second/texmf.cnf", "");
    // run puts the root before cnf_dir only once, at its front. The first element can thus be the
    // relative "cnf", while the one after the semicolon must already be a full path.
    auto result = tree_.run({"find", "--all", "--format=cnf", "texmf.cnf"}, {},
                            "cnf;" + tree_.path("second"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              tree_.path("cnf/texmf.cnf") + "\n" + tree_.path("second/texmf.cnf") + "\n");
}

TEST_F(TroveCommand, EnvironmentOverridesTheConfiguration) {
    // Three values compete: "hello" in texmf.cnf, "env" in the plain variable and "mine" in the
    // one that carries the program name. The last must win.
    auto result = tree_.run({"var", "GREETING"}, {"GREETING_trove=mine", "GREETING=env"});
    EXPECT_EQ(result.out, "mine\n");
}

TEST_F(TroveCommand, HelpAndVersionGoToStandardOutput) {
    auto help = tree_.run({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix: the
    // usage line must be the first thing printed.
    EXPECT_EQ(help.out.rfind("Usage: trove [--progname NAME] COMMAND [ARG]...\n", 0), 0u);
    for (const char *command : {"find", "path", "var", "expand", "status"}) {
        EXPECT_NE(help.out.find(std::string("  trove ") + command), std::string::npos) << command;
    }
    EXPECT_EQ(help.err, "");
    auto version = tree_.run({"--version"});
    EXPECT_EQ(version.status, 0);
    // regex_match has to cover the whole output, so anything before or after the one version line
    // fails the test.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("trove [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
}

// Work that looks nothing up makes no shared block: its creation is what such a run would
// cost most. With the block traced, a run that attached one says so on standard error.
TEST_F(TroveCommand, HelpVersionAndUsageErrorsMakeNoBlock) {
    // Includes the empty command line and commands that are known but lack their arguments: for
    // those, too, the error must be found before a block is attached.
    const std::vector<std::vector<std::string>> runs = {
        {"--help"}, {"--version"},        {}, {"frob"}, {"--progname"}, {"var"}, {"find", "--all"},
        {"path"},   {"expand", "-p", "x"}};
    for (const auto &args : runs) {
        auto result = tree_.run(args, {"TROVE_DEBUG=128"});
        EXPECT_EQ(result.err.find("trvdebug:"), std::string::npos)
            << testing::PrintToString(args) << "\n"
            << result.err;
    }
    // The control for the loop above. A real lookup with the same setting must print the trace;
    // otherwise the absence of "trvdebug:" would prove nothing.
    auto lookup = tree_.run({"var", "GREETING"}, {"TROVE_DEBUG=128"});
    EXPECT_EQ(lookup.out, "hello\n");
    EXPECT_EQ(lookup.err.rfind("trvdebug:trove: Start of hash tables initialisation.\n", 0), 0u)
        << lookup.err;
}

/// An ls-R of `entries` file names in directories of 100, below the tree's "db".
/// Every directory block also lists "common.tfm" first.
std::string write_ls_r(const command_tree &tree, int entries) {
    std::string text = ".:\n";
    for (int i = 0; i < entries; ++i) {
        // Starts a new directory at each hundredth file: file250.tfm stands in d2. For 700 entries
        // that makes d0 to d6 and, with one common.tfm in each, 707 names.
        if (i % 100 == 0) {
            text += "\n./d" + std::to_string(i / 100) + ":\ncommon.tfm\n";
        }
        text += "file" + std::to_string(i) + ".tfm\n";
    }
    return tree.write("db/ls-R", text);
}

/// The buckets and entries `trove status` shows for the database table.
std::pair<long, long> database_table(const std::string &status) {
    std::smatch m;
    // Looks for the row numbered 1 of the table list and captures its two numbers, buckets first.
    // If there is no such row, the caller gets -1 for both, so its comparisons fail with the
    // status text shown instead of stol throwing on an empty match.
    if (!std::regex_search(status, m, std::regex("\n +1  TRV_HASH_DB +([0-9]+) +([0-9]+)\n"))) {
        return {-1, -1};
    }
    return {std::stol(m[1]), std::stol(m[2])};
}

// The database table is sized for the ls-R it is made for, so that chains stay short at any
// size: a small one keeps the usual 15991 buckets, a large one gets about a bucket an entry.
// Answers and their order are the same either way. (Indexes off: with them the table holds
// only what is entered later, in a small table.)
TEST_F(TroveCommand, TheDatabaseTableIsSizedForItsFiles) {
    tree_.write("cnf/texmf.cnf",
                "TEXMFDBS = " + tree_.path("db") + "\nTFMFONTS = " + tree_.path("db") + "//\n");
    for (const char *dir : {"d0", "d6", "d299"}) {
        tree_.write(std::string("db/") + dir + "/common.tfm", "");
    }
    for (int entries : {700, 60000}) {
        write_ls_r(tree_, entries);
        auto status = tree_.run({"status"}, {"TROVE_INDEX=0"});
        auto [buckets, count] = database_table(status.out);
        const long lines = entries + entries / 100;
        EXPECT_EQ(count, lines) << status.out;
        if (entries < 15991) {
            EXPECT_EQ(buckets, 15991);
        } else {
            EXPECT_GE(buckets, lines / 2) << status.out;
            EXPECT_LE(buckets, lines * 2) << status.out;
        }
        auto found = tree_.run({"find", "--all", "common.tfm"});
        std::string expected =
            tree_.path("db/d0/common.tfm") + "\n" + tree_.path("db/d6/common.tfm") + "\n";
        if (entries > 29900) {
            expected += tree_.path("db/d299/common.tfm") + "\n";
        }
        EXPECT_EQ(found.out, expected);
        // Answered by its index, the ls-R leaves the table to the files entered later.
        auto indexed = tree_.run({"status"});
        EXPECT_EQ(database_table(indexed.out), std::make_pair(1009L, 0L)) << indexed.out;
        EXPECT_EQ(tree_.run({"find", "--all", "common.tfm"}).out, expected);
    }
}

// The block's memory is taken as its tables fill, not all at its creation: a memory file
// system (here a private one of 256 KiB) that holds what a run stores serves it, and one that
// fills up is reported, never met with a bus error at a write into the block.
TEST_F(TroveCommand, ASmallMemoryFileSystemServesAndAFullOneIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows commits the block's pages with the view: no memory file system";
#endif
    const std::string script =
        "mount -t tmpfs -o size=256k tmpfs /dev/shm 2>/dev/null || exit 77\n"
        "exec \"$@\"\n";
    auto run_on_small_shm = [&](int entries) {
        write_ls_r(tree_, entries);
        tree_.write("db/d4/file499.tfm", "");
        tree_.write("cnf/texmf.cnf",
                    "TEXMFDBS = " + tree_.path("db") + "\nTFMFONTS = " + tree_.path("db") + "//\n");
        // Indexes off: the ls-R goes into the block.
        return tree_.run({"find", "file499.tfm"}, {"TROVE_INDEX=0"}, "cnf",
                         {"unshare", "-m", "sh", "-c", script, "sh"});
    };
    auto fits = run_on_small_shm(500);
    if (fits.status == 77 || fits.err.find("unshare: ") == 0) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fits.out, tree_.path("db/d4/file499.tfm") + "\n");
    auto full = run_on_small_shm(40000);
    EXPECT_EQ(full.status, 128 + SIGABRT) << full.err;
    EXPECT_EQ(full.err.find("Memory exhausted: base = "), 0u) << full.err;
}

TEST_F(TroveCommand, StatusDescribesTheBlock) {
    auto result = tree_.run({"status"});
    EXPECT_EQ(result.status, 0);
    // Looks only for the name of one table, so the numbers and layout of the report can change
    // without breaking this test.
    EXPECT_NE(result.out.find("TRV_HASH_CNF"), std::string::npos) << result.out;
}

}  // namespace
