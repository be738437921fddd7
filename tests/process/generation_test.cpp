// Generation of missing files end to end: the trove command's find runs a generation script of
// the test's own, and later searches find what it made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "child.h"
#include "files.h"
#include "process_helpers.h"
#include "scoped.h"
#include "trove/hash.h"
#include "trove/init.h"

namespace {

using process_helpers::read_text_file;
using process_helpers::write_maker_script;
using test_support::read_file;
using test_support::run_result;
using test_support::temp_tree;
using test_support::write_file;

/// One tree for the whole process: gentfm on PATH and enabled, the tfm path a directory that
/// an ls-R database covers. This process starts the library too, so that it holds the shared
/// block and every trove command of the tests attaches the same tables.
class generation_tree : public testing::Environment {
  public:
    void SetUp() override {
        std::filesystem::create_directories(made());
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(tree_.path("bin"));
        write_file(tree_.path("ls-R"), "% ls-R\n./made:\nplaceholder.tfm\n");
        write_file(made() + "/placeholder.tfm", "tfm");
        write_maker_script(tree_.path("bin"), "gentfm", made());
        std::string shm = "trove-generation-test-" + std::to_string(getpid());
        std::string path = process_helpers::path_with(tree_.path("bin"));
        for (auto [name, value] : {std::pair{"TROVE_SHM_NAME", shm},
                                   {"PATH", path},
                                   {"TEXMFCNF", tree_.path("no-cnf")},
                                   {"TEXMFDBS", tree_.root()},
                                   {"TFMFONTS", made()},
                                   {"GENTFM", std::string("1")}}) {
            test_support::set_variable(name, value.c_str());
        }
        for (const char *name : {"TROVE_DEBUG", "MISSFONT_LOG", "TEXMFOUTPUT", "TFMFONTS_trove"}) {
            test_support::set_variable(name, std::nullopt);
        }
        trove::trv_initialize("generation-test", "trove");
    }

    std::string made() const { return tree_.path("made"); }
    std::string work() const { return tree_.path("work"); }
    std::string root() const { return tree_.root(); }

  private:
    temp_tree tree_;
};

generation_tree *const tree =
    static_cast<generation_tree *>(testing::AddGlobalTestEnvironment(new generation_tree));

/// Runs the trove command with args in dir, in this process's environment.
run_result run_trove(const std::vector<std::string> &args, const std::string &dir) {
    test_support::run_options options;
    options.inherit_environment = true;
    options.cwd = dir;
    return test_support::run_program(test_support::built_program("trove"), args, options);
}

run_result trove_command(const std::vector<std::string> &args) {
    return run_trove(args, tree->work());
}

TEST(Generation, MakesAMissingFileThatMustExist) {
    run_result result = trove_command({"find", "--must-exist", "cmr10.tfm"});
    EXPECT_EQ(result.err, "trove: Running gentfm  cmr10.tfm\n");
    EXPECT_EQ(result.out, tree->made() + "/cmr10.tfm\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test_support::unix_line_ends(read_file(tree->made() + "/cmr10.tfm")), "tfm\n");
}

TEST(Generation, RunsNothingWhenTheFileNeedNotExist) {
    run_result result = trove_command({"find", "cmr11.tfm"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

TEST(Generation, LaterSearchesFindTheFileThroughTheDatabase) {
    if (!trove::hash_get_table(trove::TRV_HASH_DB)) {
        GTEST_SKIP() << "no ls-R table in the shared block: the databases are not read";
    }
    // A file on disk that the database does not list stays unseen by a trusting search ...
    write_file(tree->made() + "/unlisted.tfm", "tfm");
    EXPECT_EQ(trove_command({"find", "unlisted.tfm"}).out, "");
    // ... while a generated one is entered into the table that every process shares.
    ASSERT_EQ(trove_command({"find", "--must-exist", "cmr12.tfm"}).status, 0);
    run_result later = trove_command({"find", "cmr12.tfm"});
    EXPECT_EQ(later.out, tree->made() + "/cmr12.tfm\n");
    EXPECT_EQ(later.err, "");
    EXPECT_EQ(trove::hash_lookup(trove::hash_get_table(trove::TRV_HASH_DB), "cmr12.tfm"),
              std::vector<std::string>{tree->made() + "/"});
}

struct name_case {
    std::string name;
    std::string made;         // the name as the script received it
    bool interpreter_syntax;  // holds what cmd.exe reads as syntax: no batch file gets it
    friend void PrintTo(const name_case &c, std::ostream *os) {
        *os << testing::PrintToString(c.name);
    }
};

class GenerationName : public testing::TestWithParam<name_case> {};

TEST_P(GenerationName, ReachesTheScriptWholeAndRunsNothingElse) {
    std::string canary = tree->work() + "/canary";
    write_file(canary, "untouched");
    run_result result =
        trove_command({"find", "--must-exist", "--format", "tfm", "--", GetParam().name});
    std::string made = tree->made() + "/" + GetParam().made;
    EXPECT_EQ(read_file(canary), "untouched");
    if (!test_support::on_posix && GetParam().interpreter_syntax) {
        // The batch file never starts, and the warning says why.
        std::string batch = tree->root() + "/bin/gentfm.bat";
        std::replace(batch.begin(), batch.end(), '/', '\\');
        std::string warning = "warning: popen: `" + GetParam().made +
                              "' holds one of & | < > ^ % \" ! that the command interpreter "
                              "would read as syntax; " +
                              batch + " is not started.\n";
        EXPECT_NE(result.err.find("\n" + warning), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 1);
        return;
    }
    if (!test_support::on_posix && GetParam().made.find('\t') != std::string::npos) {
        // No Win32 file name holds a tab: the script gets the name whole but makes nothing.
        EXPECT_NE(result.err.find("\nwarning: trove: genpk output `" + made +
                                  "' instead of a filename.\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.status, 1);
        return;
    }
    EXPECT_EQ(result.out, made + "\n");
    EXPECT_EQ(test_support::unix_line_ends(read_file(made)), "tfm\n");
    EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GenerationName,
    testing::Values(name_case{"with blanks.tfm", "with blanks.tfm", false},
                    name_case{"tab\tand  two.tfm", "tab\tand  two.tfm", false},
                    name_case{"\"dq\" 'sq' \\bs\\.tfm", "\"dq\" 'sq' \\bs\\.tfm", true},
                    name_case{"<in >out |pipe (grp.tfm", "<in >out |pipe (grp.tfm", true},
                    name_case{"x; rm canary; y.tfm", "x; rm canary; y.tfm", false},
                    name_case{"x && rm canary &.tfm", "x && rm canary &.tfm", true},
                    name_case{"$(rm canary).tfm", "#(rm canary).tfm", false},
                    name_case{"`rm canary`.tfm", "#rm canary#.tfm", false}));

TEST(Generation, NeverHandsOverANameThatReadsAsAnOption) {
    run_result result = trove_command({"find", "--must-exist", "--format", "tfm", "--", "-rf.tfm"});
    EXPECT_EQ(result.err,
              "warning: trove: not generating `-rf.tfm': a file name beginning with \"-\" reads "
              "as an option.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(std::filesystem::exists(tree->made() + "/-rf.tfm"));
}

TEST(Generation, LogsTheCommandWhenTheScriptIsMissing) {
    temp_tree work;
    std::string path = std::getenv("PATH");
    test_support::set_variable("PATH", work.root().c_str());
    // Where the system's command interpreter runs a command whose program is missing
    // (Win32), none is named, so that the start fails there too.
    test_support::scoped_env interpreter("COMSPEC", std::nullopt);
    run_result result = run_trove({"find", "--must-exist", "gone.tfm"}, work.root());
    test_support::set_variable("PATH", path.c_str());
    EXPECT_EQ(result.err,
              "trove: Running gentfm  gone.tfm\ntrove: No such file or directory\n"
              "trove: Appending font creation commands to missfont.log.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_text_file(work.path("missfont.log")), "gentfm  gone.tfm\n");
}

}  // namespace
