// The test support itself: a fault here would let other tests pass on output they never saw,
// so each way of running a child is checked against what the child really did.
#include "child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "files.h"
#include "scoped.h"

namespace {

using test_support::run_result;

run_result shell(const std::string &script, const std::string &input = "") {
    return test_support::run_program("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"}, input);
}

TEST(RunProgram, KeepsOutputErrorsAndStatusApart) {
    const run_result r = shell("printf out; printf err >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "out");
    EXPECT_EQ(r.err, "err");
}

TEST(RunProgram, FeedsItsInputWholeAndThenEndsIt) {
    const std::string input(200000, 'x');
    const run_result r = shell("wc -c", input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "200000\n");
}

TEST(RunProgram, ASignalIsTheStatusAbove128) {
    EXPECT_EQ(shell("kill -TERM $$").status, 128 + SIGTERM);
}

TEST(RunProgram, AChildPastItsTimeLimitIsKilled) {
    const run_result r =
        test_support::run_program("/bin/sh", {"-c", "printf early; exec sleep 60"}, {}, "", 1);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(r.out, "early");
}

TEST(RunProgram, AProgramThatCannotStartIs127) {
    EXPECT_EQ(
        test_support::run_program("/nonexistent/program", {}, std::vector<std::string>{}).status,
        127);
}

TEST(RunProgram, OptionsSetTheDirectoryArgvZeroAndTheSearchPath) {
    test_support::temp_tree tree;
    tree.write("bin/tool", "#!/bin/sh\nprintf '%s %s' \"$0\" \"$(pwd)\"\n", 0755);
    test_support::run_options options;
    options.env = {"PATH=" + tree.path("bin")};
    options.cwd = tree.root();
    const run_result found = test_support::run_program("tool", {}, options);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, tree.path("bin/tool") + " " + tree.root());
    options.argv0 = "called";
    options.env.clear();
    const run_result named =
        test_support::run_program("/bin/sh", {"-c", "printf %s \"$0\""}, options);
    EXPECT_EQ(named.out, "called");
}

TEST(RunProgram, BeforeExecRunsInTheChildOnly) {
    test_support::run_options options;
    options.before_exec = [] { setenv("SUPPORT_TEST_MARK", "child", 1); };
    options.inherit_environment = true;
    const run_result r =
        test_support::run_program("/bin/sh", {"-c", "printf %s \"$SUPPORT_TEST_MARK\""}, options);
    EXPECT_EQ(r.out, "");  // execve takes the environment made before the fork
    EXPECT_EQ(std::getenv("SUPPORT_TEST_MARK"), nullptr);
}

struct environment_case {
    const char *what;
    std::vector<std::string> changes;
    const char *expected;  // the value of SUPPORT_TEST_VAR in the child, "-" when unset
};

class EnvironmentWith : public testing::TestWithParam<environment_case> {};

TEST_P(EnvironmentWith, AppliesTheChangesInOrder) {
    test_support::scoped_env inherited("SUPPORT_TEST_VAR", "inherited");
    test_support::run_options options;
    options.inherit_environment = true;
    options.env = GetParam().changes;
    const run_result r = test_support::run_program(
        "/bin/sh", {"-c", "printf %s \"${SUPPORT_TEST_VAR--}\""}, options);
    EXPECT_EQ(r.out, GetParam().expected);
}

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
        std::atexit([] { std::fputs("at exit", stderr); });
        std::printf("body");
        return 4;
    });
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "body");
    EXPECT_EQ(r.err, "at exit");
}

TEST(RunInChild, ABodyThatAbortsIsSeenAsTheSignal) {
    EXPECT_EQ(test_support::run_in_child([] {
                  std::abort();
                  return 0;
              }).status,
              128 + SIGABRT);
}

TEST(RunInChild, TheBodySeesTheTestsStateFilesAndNames) {
    const int computed = 6 * 7;
    test_support::temp_tree tree;
    tree.write("given", "from the test");
    const std::string block = test_support::unique_block_name("t");
    const run_result r = test_support::run_in_child([&] {
        std::printf("%d %s %s", computed, tree.read("given").c_str(), block.c_str());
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
        seen += r.out + std::to_string(r.status) + ";";
    }
    EXPECT_EQ(seen, "1;1;2;1;1;2;3;");
}

TEST(RunInChild, ABodyThatStartsAChildOfItsOwnIsStopped) {
    const run_result r = test_support::run_in_child(
        [] { return test_support::run_in_child([] { return 0; }).status; });
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err, "test child: a body called run_in_child\n");
}

TEST(RunInChild, ATestThatEndsBeforeTheBodyIsReported) {
    // The child takes the other branch, as a test whose steps differ between runs would.
    if (!test_support::replaying()) {
        const run_result r = test_support::run_in_child([] { return 0; });
        EXPECT_EQ(r.status, 125);
        EXPECT_EQ(r.err, "test child: the test ended before its child body 0 ran\n");
    }
}

TEST(BackgroundChild, IsReadyAfterItsFirstLineAndFinishesWithTheRest) {
    test_support::background_child child(
        "/bin/sh", {"-c", "echo ready; read line; echo after; echo err >&2; exit 5"},
        {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(child.wait_ready());
    const run_result r = child.finish();
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "after\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(BackgroundChild, StopEndsItsInputAndGivesTheStatus) {
    test_support::background_child child("/bin/sh", {"-c", "echo ready; cat >/dev/null; exit 6"},
                                         {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(child.wait_ready());
    EXPECT_EQ(child.stop(), 6);
}

TEST(BackgroundChild, AChildThatEndsSilentlyIsNeverReady) {
    test_support::background_child child("/bin/sh", {"-c", "exit 0"}, {});
    EXPECT_FALSE(child.wait_ready());
}

TEST(BackgroundChild, AKilledChildHasTheKilledStatus) {
    test_support::background_child child("/bin/sh", {"-c", "echo ready; exec sleep 60"},
                                         {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(child.wait_ready());
    child.kill();
    EXPECT_EQ(child.finish().status, test_support::killed_status);
}

TEST(TempTree, GoesWithEverythingInItEvenWhatWasMadeUnwritable) {
    std::string root;
    {
        test_support::temp_tree tree("support-test", 0755);
        root = tree.root();
        struct stat st {};
        ASSERT_EQ(stat(root.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        tree.write("locked/deep/file", "x", 0600);
        EXPECT_EQ(tree.read("locked/deep/file"), "x");
        std::filesystem::permissions(tree.path("locked"), std::filesystem::perms::none);
        EXPECT_EQ(tree.names(), std::vector<std::string>{"locked"});
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(UniqueBlockName, DiffersAtEachCall) {
    EXPECT_NE(test_support::unique_block_name("t"), test_support::unique_block_name("t"));
}

TEST(UnixLineEnds, OnlyCarriageReturnsBeforeNewlinesGo) {
    EXPECT_EQ(test_support::unix_line_ends("a\r\nb\rc\r\r\n\r"), "a\nb\rc\r\n\r");
}

}  // namespace
