// The test support itself: a fault here would let other tests pass on output they never saw,
// so each way of running a child is checked against what the child really did.
#include "child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "files.h"
#include "scoped.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_result;

// Set during static initialization, before main runs the first test, and shared by the tests that
// start a separate program rather than a body of their own.
const std::string tool = test_support::built_program("trove-test-tool");

/// The tool's steps, run with input in an environment of one variable.
run_result steps(const std::vector<std::string> &args, const std::string &input = "",
                 int timeout_seconds = 60) {
    return test_support::run_program(tool, args, {"SUPPORT_TEST=1"}, input, timeout_seconds);
}

TEST(RunProgram, KeepsOutputErrorsAndStatusApart) {
    // The two streams carry different text, so a swap or a merge of the pipes fails, and neither
    // text has a line end, so one stray byte would show. Status 3 cannot be mistaken for success
    // or for one of the support's own codes, 125 and 127.
    const run_result r = steps({"out", "out", "err", "err", "exit", "3"});
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "out");
    EXPECT_EQ(r.err, "err");
}

TEST(RunProgram, FeedsItsInputWholeAndThenEndsIt) {
    // 200000 bytes are more than the 1 << 16 that the Win32 make_pipe asks for, so the input
    // cannot be handed over in one go: the parent can finish writing only while the child reads.
    const run_result r = steps({"count"}, std::string(200000, 'x'));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "200000");
}

TEST(RunProgram, ASignalIsTheStatusAbove128) {
    if (test_support::on_win32) {
        GTEST_SKIP() << "no signal ends a Win32 process";
    }
    // SIGTERM's default action ends the child inside raise, so the return of 0 is not reached.
    // With SIGTERM at 15 the expected status is 143.
    EXPECT_EQ(test_support::run_in_child([] {
                  std::raise(SIGTERM);
                  return 0;
              }).status,
              128 + SIGTERM);
}

TEST(RunProgram, AChildPastItsTimeLimitIsKilled) {
    // One second against a sleep of sixty leaves no doubt about which comes first. The text
    // written before the kill must survive it, so a test that times out can still show how far its
    // child got.
    const run_result r = steps({"out", "early", "sleep", "60"}, "", 1);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, test_support::killed_status);
    EXPECT_EQ(r.out, "early");
}

TEST(RunProgram, AProgramThatCannotStartIs127) {
    // The environment's type is spelled out because a bare {} could initialize a run_options as
    // well, which would leave the choice of overload ambiguous.
    EXPECT_EQ(
        test_support::run_program("/nonexistent/program", {}, std::vector<std::string>{}).status,
        127);
}

TEST(RunProgram, OptionsSetTheDirectoryArgvZeroAndTheSearchPath) {
    test_support::temp_tree tree;
    const std::string suffix = test_support::on_win32 ? ".exe" : "";
    fs::create_directories(tree.path("bin"));
    // The copy has a name of its own, so finding it proves that the search used the PATH given
    // below. On Win32 the file is tool.exe while the call asks for tool, which also exercises the
    // suffix that find_program adds.
    fs::copy_file(tool, tree.path("bin/tool" + suffix));
    test_support::run_options options;
    options.env = {"PATH=" + tree.path("bin")};
    options.cwd = tree.root();
    const run_result found = test_support::run_program("tool", {"cwd"}, options);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, fs::path(tree.root()).generic_string());
    // The file to run is still the one in tool; just the name it is told changes. That shows
    // argv[0] and the program's path travel separately, and a path needs no PATH, so the
    // environment can be emptied.
    options.argv0 = "called";
    options.env.clear();
    EXPECT_EQ(test_support::run_program(tool, {"argv0"}, options).out, "called");
}

TEST(RunProgram, BeforeExecRunsInTheChildOnly) {
    if (test_support::on_win32) {
        GTEST_SKIP() << "a Win32 child runs no code of the test before its program";
    }
    test_support::run_options options;
    options.before_exec = [] { test_support::set_variable("SUPPORT_TEST_MARK", "child"); };
    options.inherit_environment = true;
    const run_result r = test_support::run_program(tool, {"env", "SUPPORT_TEST_MARK"}, options);
    EXPECT_EQ(r.out, "-");  // execve takes the environment made before the fork
    // Had the hook run in this process, the variable would be set here and would leak into later
    // tests.
    EXPECT_EQ(std::getenv("SUPPORT_TEST_MARK"), nullptr);
}

struct environment_case {
    const char *what;
    // Applied from first to last: NAME=value sets, NAME= sets to the empty string and a bare NAME
    // removes.
    std::vector<std::string> changes;
    const char *expected;  // the value of SUPPORT_TEST_VAR in the child, "-" when unset
};

class EnvironmentWith : public testing::TestWithParam<environment_case> {};

TEST_P(EnvironmentWith, AppliesTheChangesInOrder) {
    // Gives the child a known value to inherit. Without it the cases that expect "inherited" would
    // depend on the environment the tests were started in.
    test_support::scoped_env inherited("SUPPORT_TEST_VAR", "inherited");
    test_support::run_options options;
    options.inherit_environment = true;
    options.env = GetParam().changes;
    const run_result r = test_support::run_program(tool, {"env", "SUPPORT_TEST_VAR"}, options);
    EXPECT_EQ(r.out, GetParam().expected);
}

// In "last change wins" the variable becomes a, is removed and comes back as b, so an
// implementation that handled removals after all settings would fail. SUPPORT_TEST_VARX begins
// with the tested name, which catches a match by prefix instead of by whole name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentWith,
    testing::Values(environment_case{"kept", {}, "inherited"},
                    environment_case{"replaced", {"SUPPORT_TEST_VAR=new"}, "new"},
                    environment_case{"emptied", {"SUPPORT_TEST_VAR="}, ""},
                    environment_case{"removed", {"SUPPORT_TEST_VAR"}, "-"},
                    environment_case{
                        "last change wins",
                        {"SUPPORT_TEST_VAR=a", "SUPPORT_TEST_VAR", "SUPPORT_TEST_VAR=b"},
                        "b"},
                    environment_case{"other names leave it", {"SUPPORT_TEST_VARX=x"}, "inherited"}),
    test_support::case_name());

TEST(RunInChild, CollectsTheBodysOutputAndStatusAndRunsAtExitHandlers) {
    const run_result r = test_support::run_in_child([] {
        // The handler's text appears only if the child ends through exit. The same goes for
        // "body": printf into a pipe is buffered, and without a newline or a flush it is written
        // out at exit.
        std::atexit([] { std::fputs("at exit", stderr); });
        std::printf("body");
        return 4;
    });
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "body");
    EXPECT_EQ(r.err, "at exit");
}

TEST(RunInChild, ABodyThatAbortsIsSeenAsTheSignal) {
    // The return is never reached; it gives the lambda an int result like the other bodies.
    EXPECT_EQ(test_support::run_in_child([] {
                  std::abort();
                  return 0;
              }).status,
              test_support::aborted_status);
}

TEST(RunInChild, TheBodySeesTheTestsStateFilesAndNames) {
    const int computed = 6 * 7;
    test_support::temp_tree tree;
    // A child that replays the test runs this write again, into the same borrowed tree. Steps
    // before a body must therefore bear repeating.
    tree.write("given", "from the test");
    const std::string block = test_support::unique_block_name("t");
    const run_result r = test_support::run_in_child([&] {
        std::printf("%d %s %s", computed, tree.read("given").c_str(), block.c_str());
        // The file outlives the child because a borrowed temp_tree is not removed by its
        // destructor.
        tree.write("made", "by the child");
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "42 from the test " + block);
    EXPECT_EQ(tree.read("made"), "by the child");
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"given", "made"}));
}

TEST(RunInChild, ALaterChildSeesTheResultsOfTheEarlierOnes) {
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        const run_result r = test_support::run_in_child([&] {
            std::printf("%s", seen.c_str());
            return i + 1;
        });
        // A child that replayed other results would take another path or print other text.
        ASSERT_EQ(r.status, i + 1) << r.err;
        // Traced: the first child prints nothing and returns 1, so seen is "1;". The second prints
        // that and returns 2, giving "1;1;2;". The third prints all of this and returns 3, which
        // doubles the text and adds "3;".
        seen += r.out + std::to_string(r.status) + ";";
    }
    EXPECT_EQ(seen, "1;1;2;1;1;2;3;");
}

TEST(RunInChild, ABodyThatStartsAChildOfItsOwnIsStopped) {
    // The inner call does not return to the outer body: it ends the child with 125, so its own
    // body's 0 is never seen.
    const run_result r = test_support::run_in_child(
        [] { return test_support::run_in_child([] { return 0; }).status; });
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err, "test child: a body called run_in_child\n");
}

TEST(RunInChild, ATestThatEndsBeforeTheBodyIsReported) {
    // The child takes the other branch, as a test whose steps differ between runs would.
    if (!test_support::replaying()) {
        // In the child replaying() is true, so it skips this block and reaches the end of the test
        // without meeting call 0, the one it was started for.
        const run_result r = test_support::run_in_child([] { return 0; });
        EXPECT_EQ(r.status, 125);
        EXPECT_EQ(r.err, "test child: the test ended before its child body 0 ran\n");
    }
}

TEST(BackgroundChild, IsReadyAfterItsFirstLineAndFinishesWithTheRest) {
    test_support::background_child child(
        tool, {"ready", "drain", "out", "after\n", "err", "err\n", "exit", "5"}, {});
    ASSERT_TRUE(child.wait_ready());
    // The line that made wait_ready return is already consumed, so it is missing from r.out.
    const run_result r = child.finish();
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "after\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(BackgroundChild, StopEndsItsInputAndGivesTheStatus) {
    test_support::background_child child(tool, {"ready", "drain", "exit", "6"}, {});
    ASSERT_TRUE(child.wait_ready());
    EXPECT_EQ(child.stop(), 6);
}

TEST(BackgroundChild, AChildThatEndsSilentlyIsNeverReady) {
    // The child is neither stopped nor finished here, so the destructor has to deal with it.
    test_support::background_child child(tool, {"exit", "0"}, {});
    EXPECT_FALSE(child.wait_ready());
}

TEST(BackgroundChild, AKilledChildHasTheKilledStatus) {
    test_support::background_child child(tool, {"ready", "sleep", "60"}, {});
    ASSERT_TRUE(child.wait_ready());
    // Killing does not collect the child; finish still has to wait for it and fetch the status.
    child.kill();
    EXPECT_EQ(child.finish().status, test_support::killed_status);
}

TEST(TempTree, GoesWithEverythingInItEvenWhatWasMadeUnwritable) {
    std::string root;
    {
        test_support::temp_tree tree("support-test", 0755);
        root = tree.root();
        if (!test_support::on_win32) {  // where modes have only the owner's write bit
            EXPECT_EQ(fs::status(root).permissions(), fs::perms(0755));
        }
        tree.write("locked/deep/file", "x", 0600);
        EXPECT_EQ(tree.read("locked/deep/file"), "x");
        // With no rights left on locked, its contents can be neither listed nor deleted by an
        // ordinary user, so the tree's destructor must restore them first. Listing the root still
        // works, since that needs no access to locked itself.
        std::filesystem::permissions(tree.path("locked"), std::filesystem::perms::none);
        EXPECT_EQ(tree.names(), std::vector<std::string>{"locked"});
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(UniqueBlockName, DiffersAtEachCall) {
    EXPECT_NE(test_support::unique_block_name("t"), test_support::unique_block_name("t"));
}

TEST(UnixLineEnds, OnlyCarriageReturnsBeforeNewlinesGo) {
    // The first \r stands before \n and goes; the one between b and c stays. Of \r\r\n only the
    // second \r goes, and the last one has nothing after it, so it stays.
    EXPECT_EQ(test_support::unix_line_ends("a\r\nb\rc\r\r\n\r"), "a\nb\rc\r\n\r");
}

}  // namespace
