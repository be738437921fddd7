/*
 * Checks the library's start-up work through its outward effects: text on standard error,
 * environment variables, exit codes and the names and directories it publishes. Tests that need a
 * fresh process start this same binary again with a filter for RuntimeChild.Run;
 * TROVE_RUNTIME_CHILD selects the task, and the outcome comes back as an exit status, as output or
 * in the file named by TROVE_RUNTIME_RESULT. Tests that redirect standard error do so inside
 * run_in_child, so the test runner keeps its own stream. The kept home guess and the debug flags
 * are state of the whole process, so the fixtures that use them clear them before and after a
 * test.
 */
#include "trove/init.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <sys/resource.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "files.h"
#include "platform/environment.h"
#include "resource_limits.h"
#include "runtime_fixture.h"
#include "scoped.h"
#include "skips.h"
#include "trove/messages.h"
#include "trove/trove.h"

namespace trove {
namespace {

using runtime_fixture::exact;
using test_support::read_file;
using test_support::scoped_env;
using test_support::temp_tree;
using test_support::unix_line_ends;
using test_support::write_file;

using env_change = std::pair<std::string, std::optional<std::string>>;

using test_support::run_result;

// Runs file (a bare name is looked up along the child's PATH, as the shell would) with args
// (argv[0] first) and this environment changed by env; collects its output.
run_result run_program(const std::string &file, const std::vector<std::string> &args,
                       const std::vector<env_change> &env, const temp_tree &) {
    // args must hold at least argv[0]: front() and begin() + 1 are undefined on an empty vector.
    test_support::run_options options;
    options.inherit_environment = true;
    options.argv0 = args.front();
    for (const auto &[name, value] : env) {
        // A pair with a value becomes "NAME=value" and one without becomes the bare "NAME", so a
        // variable set to the empty string ("NAME=") stays distinct from one that is to be absent.
        options.env.push_back(value ? name + "=" + *value : name);
    }
    return test_support::run_program(file, {args.begin() + 1, args.end()}, options);
}

// The running test binary, which the tests start again, copy into a temporary tree or, in the
// vanish mode, take off the disk.
std::string this_program() {
    return *platform::executable_path();
}

// The argument tells the callers apart: "init" is handed on as "rt-init".
std::string unique_shm_name(const char *what) {
    return test_support::unique_block_name(std::string("rt-") + what);
}

// ---- The child side: this test binary, started again, does one thing and reports. ----

void report(const std::string &text) {
    // Without the variable the text is dropped, so a parent that wants the report must name a file
    // for it. A file keeps the report apart from what the test framework prints on standard
    // output.
    if (const char *result = std::getenv("TROVE_RUNTIME_RESULT")) {
        write_file(result, text);
    }
}

// getenv gives null for an unset variable, and that null goes straight to trv_initialize. This is
// how a parent asks for a start with no program name: it leaves TROVE_RUNTIME_PROGRAM out of the
// environment.
void child_initialize() {
    ::trv_initialize(std::getenv("TROVE_RUNTIME_ARGV0"), std::getenv("TROVE_RUNTIME_PROGRAM"));
    std::string text;
    // The order of these names and the layout of the lines must match expected_report, which is
    // compared with the whole text. "(unset)" keeps a missing variable apart from an empty one.
    for (const char *name : {"SELFAUTOLOC", "SELFAUTODIR", "SELFAUTOPARENT"}) {
        text += std::string(name) + "=" + platform::get_env(name).value_or("(unset)") + "\n";
    }
    report(text + "invocation=" + trv_invocation_name + "\nprogram=" + trv_program_name + "\n");
}

// Doubles as the entry point of the child process. In an ordinary run the mode is unset and the
// test skips itself; a mode that matches no branch does nothing and passes.
TEST(RuntimeChild, Run) {
    const char *mode = std::getenv("TROVE_RUNTIME_CHILD");
    if (mode == nullptr) {
        GTEST_SKIP() << "runs only when the start-up tests start this program again";
    }
    if (std::strcmp(mode, "init") == 0) {
        child_initialize();
    } else if (std::strcmp(mode, "redirect") == 0) {
        // The target file is not named here: it comes from TROVE_DEBUG_OUTPUT, and the choice to
        // append from TROVE_DEBUG_APPEND, both inherited from the parent.
        trv_redirect_debug_output();
        std::fputs("child\n", stderr);
    } else if (std::strcmp(mode, "vanish") == 0) {
        // A running Win32 program cannot be deleted, but it can be renamed away.
        const std::string self = this_program();
        // The path was read into self beforehand because the system may report a different one
        // once the file is gone.
        if (test_support::on_posix ? ::unlink(self.c_str()) != 0
                                   : std::rename(self.c_str(), (self + ".old").c_str()) != 0) {
            // Status 2 marks a failed setup, distinct from the 1 that a fatal message exits with.
            std::exit(2);
        }
        // Expected to end the process with a fatal message; if it returned, the child would exit
        // with 0 and the parent's check for 1 would fail.
        trv_locate_executable("metrix");
    }
}

// ---- Messages ----

TEST(MessageForms, WarningAndTraceForms) {
    // A warning gets "warning: " in front and "." with a newline behind, unless the text already
    // ends its line. A trace gets its prefix and nothing at the end, so its caller supplies the
    // newline.
    testing::internal::CaptureStderr();
    trv_warning("bad value %s in %d", "x", 3);
    // A text that ends its own line gets no line holding only "." after it.
    trv_warning("Waiting to lock shared memory access abandoned!\n");
    // An empty text has no last character to inspect and is treated as one without a line end,
    // which gives "warning: .".
    trv_warning("%s", "");
    trv_trace("var(%s) => %s\n", "TEXMF", "/usr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: bad value x in 3.\n"
              "warning: Waiting to lock shared memory access abandoned!\n"
              "warning: .\n"
              "trvdebug:var(TEXMF) => /usr\n");
}

// The death-test statement runs in a child process, so the exit does not end the test run. The
// invocation name is set beforehand because it opens the message.
TEST(MessageFormsDeathTest, FatalNamesTheInvocationAndExitsWith1) {
    trv_invocation_name = "metrix";
    EXPECT_EXIT(trv_fatal("cannot find %s", "ptmr.afm"), testing::ExitedWithCode(1),
                exact("metrix: fatal: cannot find ptmr.afm.\n"));
    // As with warnings, a text that brings its own newline gets no "." added.
    EXPECT_EXIT(trv_fatal("Can't dup() %s!\n", "stderr"), testing::ExitedWithCode(1),
                exact("metrix: fatal: Can't dup() stderr!\n"));
}

TEST(MessageFormsDeathTest, AssertionsNameTheCondition) {
    EXPECT_DEATH(trv_assertion_failed("tex-file", "name"),
                 exact("tex-file: assertion failed: name\n"));
    const int three = 3;
    // The macro passes on the source text of the condition, so the message shows "three == 4" and
    // not the value 3.
    EXPECT_DEATH(TRV_ASSERT("cnf", three == 4), exact("cnf: assertion failed: three == 4\n"));
}

// ---- trv_xputenv ----

class Xputenv : public testing::Test {
  protected:
    // Starts out unset, so that the first trv_xputenv in a test is a real change.
    scoped_env variable{"TRV_RT_VAR", std::nullopt};
};

// put_env_calls is a running count for the process, so the test compares differences. The first
// "one" raises it by 1, the repeat by 0, and "two" brings the difference to 2.
TEST_F(Xputenv, SameValueTwiceAsksTheSystemOnce) {
    const uint64_t before = platform::put_env_calls();
    trv_xputenv("TRV_RT_VAR", "one");
    trv_xputenv("TRV_RT_VAR", "one");
    EXPECT_EQ(platform::put_env_calls() - before, 1u);
    EXPECT_EQ(platform::get_env("TRV_RT_VAR"), "one");
    trv_xputenv("TRV_RT_VAR", "two");
    EXPECT_EQ(platform::put_env_calls() - before, 2u);
    EXPECT_EQ(platform::get_env("TRV_RT_VAR"), "two");
}

// Shows that the check for an unchanged value looks at the live environment: comparing with a
// remembered "mine" would skip the call and leave "theirs" in place.
TEST_F(Xputenv, ValueChangedBehindItsBackIsSetAgain) {
    trv_xputenv("TRV_RT_VAR", "mine");
    test_support::set_variable("TRV_RT_VAR", "theirs");
    // Counted from here, after the outside change, so that any call made by set_variable stays out
    // of the difference.
    const uint64_t before = platform::put_env_calls();
    trv_xputenv("TRV_RT_VAR", "mine");
    EXPECT_EQ(platform::put_env_calls() - before, 1u);
    EXPECT_EQ(platform::get_env("TRV_RT_VAR"), "mine");
}

// No changes are passed to run_program, so the tool can see the value only if trv_xputenv put it
// into the real process environment.
TEST_F(Xputenv, ChildProcessesInheritTheValue) {
    temp_tree dir;
    trv_xputenv("TRV_RT_VAR", "inherited value");
    const std::string tool = test_support::built_program("trove-test-tool");
    const run_result r = run_program(tool, {tool, "env", "TRV_RT_VAR"}, {}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "inherited value");
}

// An empty name and a name containing '=' are refused. The message joins name and value with '=',
// so "A=B" with "x" reads "A=B=x".
TEST(XputenvDeathTest, RefusalIsFatal) {
    trv_invocation_name = "metrix";
    EXPECT_EXIT(trv_xputenv("", "x"), testing::ExitedWithCode(1),
                exact("metrix: fatal: putenv (=x) failed.\n"));
    EXPECT_EXIT(trv_xputenv("A=B", "x"), testing::ExitedWithCode(1),
                exact("metrix: fatal: putenv (A=B=x) failed.\n"));
}

// ---- The home directory ----

std::string account_home() {
#ifdef _WIN32
    char documents[MAX_PATH];
    // A failed lookup gives the empty string, since the buffer is then not read.
    return SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents) == S_OK ? documents
                                                                                    : "";
#else
    // Asks the account database and not $HOME, so the answer does not depend on the variables the
    // tests change. Returning a std::string copies the text out of storage that a later getpwuid
    // may overwrite.
    return ::getpwuid(::getuid())->pw_dir;
#endif
}

// For the three sources nullopt means unset and "" means set but empty; the two lead to different
// answers.
struct home_case {
    std::optional<std::string> home, drive, path;
    std::optional<std::string> expected;  // nullopt: the account's home
};

// The library keeps its first answer for the life of the process. Forgetting it before a test lets
// the test's own variables count, and forgetting it afterwards keeps its answer from later tests.
class GuessHome : public testing::TestWithParam<home_case> {
  protected:
    void SetUp() override { trv_forget_home_guess(); }
    void TearDown() override { trv_forget_home_guess(); }
};

TEST_P(GuessHome, TakesTheFirstSourceThatAnswers) {
    const home_case &c = GetParam();
    scoped_env home("HOME", c.home), drive("HOMEDRIVE", c.drive), path("HOMEPATH", c.path);
    EXPECT_EQ(trv_guess_home(), c.expected.value_or(account_home()));
}

// HOME wins when set, even to the empty string. Otherwise drive and path are joined, "d:" and
// "/users/x" giving "d:/users/x", and an empty drive still counts as set. With one of the two
// missing, the account's home is the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessHome,
    testing::Values(home_case{"/home/tex", "d:", "/users/x", "/home/tex"},
                    home_case{"", std::nullopt, std::nullopt, ""},
                    home_case{std::nullopt, "d:", "/users/x", "d:/users/x"},
                    home_case{std::nullopt, "", "/srv/home", "/srv/home"},
                    home_case{std::nullopt, "d:", std::nullopt, std::nullopt},
                    home_case{std::nullopt, std::nullopt, "/users/x", std::nullopt},
                    home_case{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

// TEST_F on a fixture with parameters runs without one, so GetParam must not be called here. The
// second value of HOME is ignored because the first guess has been kept.
TEST_F(GuessHome, FirstAnswerIsKept) {
    scoped_env home("HOME", "/first");
    EXPECT_EQ(trv_guess_home(), "/first");
    test_support::set_variable("HOME", "/second");
    EXPECT_EQ(trv_guess_home(), "/first");
}

// A user the account database does not know, so that no source answers. Needs root.
#ifdef _WIN32
bool can_become_unknown_user() {
    return false;
}

bool become_unknown_user() {
    return false;
}
#else
// The number matters only in having no account entry, which both functions below check before
// relying on it.
constexpr uid_t unknown_user = 54321;

// Changes nothing, so the test process itself can call it to decide whether to skip.
bool can_become_unknown_user() {
    return ::geteuid() == 0 && ::getpwuid(unknown_user) == nullptr;
}

// For root, setuid replaces the real, effective and saved user ids, and the process cannot go
// back. Call it only in the child of a death test.
bool become_unknown_user() {
    return ::getpwuid(unknown_user) == nullptr && ::setuid(unknown_user) == 0;
}
#endif

TEST(GuessHomeDeathTest, NoHomeFallsBackToRootAndWarnsWhenAskedTo) {
    if (!can_become_unknown_user()) {
        GTEST_SKIP() << test_support::no_other_users;
    }
    // HOMEPATH can be left as it is: without HOMEDRIVE the pair gives no answer.
    scoped_env home("HOME", std::nullopt), drive("HOMEDRIVE", std::nullopt);
    // The warning is expected twice: once from trv_guess_home and again from trv_set_env_defaults,
    // which has to guess anew because a missing answer is not kept. The guess itself stays empty
    // (none=1); the fallback "/" appears in HOME.
    EXPECT_EXIT(
        {
            if (!become_unknown_user()) {
                // A failed change of user exits with 2, so the test fails instead of passing under
                // an account that has a home.
                std::exit(2);
            }
            trv_forget_home_guess();
            trv_home_warning = true;
            const bool none = !trv_guess_home();
            trv_set_env_defaults();
            std::fprintf(stderr, "none=%d HOME=%s\n", none, std::getenv("HOME"));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        exact("Parvane has been unable to determine a good value for the user's $HOME\n"
              "\tdirectory, and will be using the value:\n\t\t/\n\tThis is probably incorrect.\n"
              "Parvane has been unable to determine a good value for the user's $HOME\n"
              "\tdirectory, and will be using the value:\n\t\t/\n\tThis is probably incorrect.\n"
              "none=1 HOME=/\n"));
}

// The first guess finds nothing and, with trv_home_warning off, says nothing. HOME is then set
// without a call to trv_forget_home_guess, so "/later" can appear only if the failure was not
// kept.
TEST(GuessHomeDeathTest, NoAnswerIsNotKeptAndWarnsOnlyWithPathsDebugging) {
    if (!can_become_unknown_user()) {
        GTEST_SKIP() << test_support::no_other_users;
    }
    scoped_env home("HOME", std::nullopt), drive("HOMEDRIVE", std::nullopt);
    EXPECT_EXIT(
        {
            if (!become_unknown_user()) {
                std::exit(2);
            }
            trv_forget_home_guess();
            trv_home_warning = false;
            const bool none = !trv_guess_home();
            test_support::set_variable("HOME", "/later");
            std::fprintf(stderr, "none=%d then=%s\n", none, trv_guess_home()->c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), exact("none=1 then=/later\n"));
}

// ---- Debug flags and environment defaults ----

struct debug_case {
    std::string value;
    uint32_t expected;
};

class DebugFlags : public testing::TestWithParam<debug_case> {
  protected:
    // trv_read_debug_flags adds bits to trv_debug and does not replace them, so flags left by
    // another test would spoil the expected value.
    void SetUp() override {
        trv_debug = 0;
        trv_home_warning = false;
    }
    void TearDown() override {
        trv_debug = 0;
        trv_home_warning = false;
    }
};

TEST_P(DebugFlags, ReadAsAnInteger) {
    scoped_env debug("TROVE_DEBUG", GetParam().value);
    trv_read_debug_flags();
    EXPECT_EQ(trv_debug, GetParam().expected);
    // The home warning follows the paths bit of the value read, so reading the flags is also what
    // turns it on.
    EXPECT_EQ(trv_home_warning, (GetParam().expected & TRV_DEBUG_PATHS) != 0);
}

// Reading skips leading space, takes a sign and stops at the first character that is not a digit:
// "12abc" gives 12, " +8" gives 8 and "abc" gives 0. "-1" becomes the int -1, which as uint32_t
// has all 32 bits set.
INSTANTIATE_TEST_SUITE_P(Cases, DebugFlags,
                         testing::Values(debug_case{"4", 4}, debug_case{"-1", 0xffffffffu},
                                         debug_case{"abc", 0}, debug_case{"12abc", 12},
                                         debug_case{"", 0}, debug_case{" +8", 8},
                                         debug_case{"255", 255}, debug_case{"7", 7},
                                         // Out of range reads as the nearest int.
                                         debug_case{"99999999999", 0x7fffffffu}));

// The 2 from the environment joins the stat bit already there, and a flag in neither, such as the
// fopen one, stays off.
TEST_F(DebugFlags, ValueIsAddedToFlagsAlreadySet) {
    trv_debug = TRV_DEBUG_STAT;
    scoped_env debug("TROVE_DEBUG", "2");
    trv_read_debug_flags();
    EXPECT_EQ(trv_debug, TRV_DEBUG_STAT | TRV_DEBUG_HASH);
    EXPECT_TRUE(trv_debugging(TRV_DEBUG_HASH));
    EXPECT_FALSE(trv_debugging(TRV_DEBUG_FOPEN));
}

TEST_F(DebugFlags, UnsetChangesNothing) {
    scoped_env debug("TROVE_DEBUG", std::nullopt);
    trv_read_debug_flags();
    EXPECT_EQ(trv_debug, 0u);
    EXPECT_FALSE(trv_home_warning);
}

class EnvDefaults : public testing::Test {
  protected:
    // Runs after the scoped_env members have been constructed, so no guess made under the earlier
    // environment is carried into the test.
    void SetUp() override { trv_forget_home_guess(); }
    void TearDown() override { trv_forget_home_guess(); }
    // With HOME unset and both halves present, the guess is "d:" plus "/tex", the same on
    // whichever machine the test runs.
    scoped_env home{"HOME", std::nullopt}, drive{"HOMEDRIVE", "d:"}, path{"HOMEPATH", "/tex"};
    scoped_env shell{"SHELL", std::nullopt}, texmftemp{"TEXMFTEMP", std::nullopt};
    scoped_env temp{"TEMP", "/old-temp"}, tmp{"TMP", "/old-tmp"};
};

// TEXMFTEMP is unset here, so TEMP and TMP keep the values from the fixture.
TEST_F(EnvDefaults, UnsetVariablesGetDefaults) {
    trv_set_env_defaults();
    EXPECT_EQ(platform::get_env("HOME"), "d:/tex");
    EXPECT_EQ(platform::get_env("SHELL"), test_support::on_posix ? "/bin/sh" : "cmd");
    EXPECT_EQ(platform::get_env("TEMP"), "/old-temp");
    EXPECT_EQ(platform::get_env("TMP"), "/old-tmp");
}

// HOME and SHELL keep a value they already have, while TEMP and TMP are overwritten by TEXMFTEMP
// although both are set.
TEST_F(EnvDefaults, SetVariablesWin) {
    test_support::set_variable("HOME", "/home/me");
    test_support::set_variable("SHELL", "/bin/zsh");
    test_support::set_variable("TEXMFTEMP", "/scratch");
    trv_set_env_defaults();
    EXPECT_EQ(platform::get_env("HOME"), "/home/me");
    EXPECT_EQ(platform::get_env("SHELL"), "/bin/zsh");
    EXPECT_EQ(platform::get_env("TEMP"), "/scratch");
    EXPECT_EQ(platform::get_env("TMP"), "/scratch");
}

// ---- Redirection of standard error ----

class Redirect : public testing::Test {
  protected:
    // Members are initialised in the order declared: log needs dir, and output needs log. Keep
    // them in this order.
    temp_tree dir;
    const std::string log = dir.path("debug.log");
    scoped_env output{"TROVE_DEBUG_OUTPUT", log};
    scoped_env append{"TROVE_DEBUG_APPEND", std::nullopt};
};

// An initial of nullopt means that no file exists beforehand. An append of nullopt leaves
// TROVE_DEBUG_APPEND unset, which is not the same as "".
struct file_case {
    std::optional<std::string> initial, append;
    std::string expected;
};

// Redirect already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RedirectToFile : public Redirect, public testing::WithParamInterface<file_case> {};

TEST_P(RedirectToFile, LaterMessagesLandInTheFile) {
    const file_case &c = GetParam();
    if (c.initial) {
        write_file(log, *c.initial);
    }
    test_support::set_variable("TROVE_DEBUG_APPEND", std::nullopt);
    if (c.append) {
        test_support::set_variable("TROVE_DEBUG_APPEND", c.append->c_str());
    }
    // Redirection changes standard error for the whole process, hence the child. An empty r.err
    // shows that nothing reached the original stream afterwards.
    const run_result r = test_support::run_in_child([] {
        trv_redirect_debug_output();
        trv_warning("one");
        // Read after the redirection, to show what the call did to the variable as well as to the
        // file.
        const auto append = platform::get_env("TROVE_DEBUG_APPEND");
        std::fprintf(stderr, "APPEND=%s\n", append.value_or("(unset)").c_str());
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The file is written in text mode, with the platform's line ends.
    EXPECT_EQ(unix_line_ends(read_file(log)), c.expected);
}

// Unset, the variable makes the call start the file afresh and then set it to "yes". Set to
// anything, even "", it keeps "old" in the file and is itself left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectToFile,
    testing::Values(file_case{"old\n", std::nullopt, "warning: one.\nAPPEND=yes\n"},
                    file_case{std::nullopt, std::nullopt, "warning: one.\nAPPEND=yes\n"},
                    file_case{"old\n", "1", "old\nwarning: one.\nAPPEND=1\n"},
                    file_case{"old\n", "", "old\nwarning: one.\nAPPEND=\n"},
                    file_case{std::nullopt, "yes", "warning: one.\nAPPEND=yes\n"}));

// Three processes take part: the test, a child that empties the log and writes "parent", and a
// second run of this binary that writes "child". The last inherits TROVE_DEBUG_APPEND=yes, set by
// the first redirection; without it, opening the log again would wipe out "parent".
TEST_F(Redirect, ChildProcessesAppendToTheFileTheParentTruncated) {
    write_file(log, "stale text from an earlier run\n");
    const std::string self = this_program();
    const run_result r = test_support::run_in_child([&] {
        trv_redirect_debug_output();
        std::fputs("parent\n", stderr);
        // The status of the inner run becomes that of the child, so a failure there reaches the
        // check below.
        return run_program(self, {self, "--gtest_filter=RuntimeChild.Run"},
                           {{"TROVE_RUNTIME_CHILD", "redirect"}}, dir)
            .status;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(unix_line_ends(read_file(log)), "parent\nchild\n");
}

class RedirectToConsole : public Redirect, public testing::WithParamInterface<std::string> {};

// The warning must arrive in r.out, ahead of the printf text. TROVE_DEBUG_APPEND stays unset, as
// no file was started that later processes would have to append to.
TEST_P(RedirectToConsole, StandardErrorJoinsStandardOutput) {
    test_support::set_variable("TROVE_DEBUG_OUTPUT", GetParam().c_str());
    const run_result r = test_support::run_in_child([] {
        trv_redirect_debug_output();
        trv_warning("to the console");
        std::printf("converter output, APPEND %s\n",
                    platform::get_env("TROVE_DEBUG_APPEND") ? "set" : "unset");
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "warning: to the console.\nconverter output, APPEND unset\n");
}

// The console name is matched in either case, with or without the colon.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectToConsole, testing::Values("con", "CON:", "Con", "con:"));

// The directory "missing" is not created, so the open fails. Two lines report it, the warning and
// the system's reason, and later output still goes to the original stream.
TEST_F(Redirect, UnopenableFileLeavesStandardErrorAlone) {
    const std::string bad = dir.path("missing/debug.log");
    test_support::set_variable("TROVE_DEBUG_OUTPUT", bad.c_str());
    const run_result r = test_support::run_in_child([] {
        trv_redirect_debug_output();
        std::fputs("still here\n", stderr);
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: Can't open " + bad + " for stderr redirection!\n" + bad +
                         ": No such file or directory\nstill here\n");
}

// Fills every descriptor below a small limit but one, so that the file opens and the
// duplicate of standard error cannot be made; gives them back at scope exit, since the
// sanitizers need descriptors of their own. The C runtime of Win32 has a fixed number of
// descriptors, and no limit to set.
#ifdef _WIN32
class descriptor_squeeze {
  public:
    descriptor_squeeze() {
        // The loop ends when the runtime has no descriptor left to give.
        for (int fd; (fd = ::_open("NUL", _O_RDONLY)) >= 0;) {
            held_.push_back(fd);
        }
        // Giving back the last one leaves a single free descriptor, enough for one open and not
        // for a duplicate as well.
        if (!held_.empty()) {
            ::_close(held_.back());
            held_.pop_back();
        }
    }
    // A copy would close the same descriptors a second time.
    descriptor_squeeze(const descriptor_squeeze &) = delete;
    descriptor_squeeze &operator=(const descriptor_squeeze &) = delete;
    ~descriptor_squeeze() {
        for (const int fd : held_) {
            ::_close(fd);
        }
    }

  private:
    std::vector<int> held_;
};
#else
class descriptor_squeeze {
  public:
    descriptor_squeeze() {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        // Lowers the soft limit alone. The hard limit keeps its old value, since an unprivileged
        // process that lowered it could not raise it again.
        const rlimit tight{32, old_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &tight);
        // open returns the lowest free number, so this fills any gaps below the limit too,
        // whichever descriptors the process already had.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) {
            held_.push_back(fd);
        }
        if (!held_.empty()) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    descriptor_squeeze(const descriptor_squeeze &) = delete;
    descriptor_squeeze &operator=(const descriptor_squeeze &) = delete;
    ~descriptor_squeeze() {
        for (const int fd : held_) {
            ::close(fd);
        }
        ::setrlimit(RLIMIT_NOFILE, &old_);
    }

  private:
    // Holds the limits read before the change, for the destructor to put back.
    rlimit old_{};
    std::vector<int> held_;
};

#endif

TEST_F(Redirect, FailedDuplicateLeavesStandardErrorAlone) {
    const run_result r = test_support::run_in_child([] {
        {
            // Lives in an inner block so that the descriptors are free again before the child goes
            // on to its last write and its exit.
            const descriptor_squeeze squeeze;
            trv_redirect_debug_output();
        }
        std::fputs("still here\n", stderr);
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: Can't dup() stderr!\nstill here\n");
    // The log exists because it was opened before the duplicate was tried, and it is empty because
    // the warning went to the untouched standard error.
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(read_file(log), "");
}

// The child reports through its exit status: 3 would mean that TROVE_DEBUG_APPEND was set although
// nothing was redirected.
TEST_F(Redirect, UnsetOutputRedirectsNothing) {
    test_support::set_variable("TROVE_DEBUG_OUTPUT", std::nullopt);
    const run_result r = test_support::run_in_child([] {
        trv_redirect_debug_output();
        std::fputs("plain\n", stderr);
        return platform::get_env("TROVE_DEBUG_APPEND") ? 3 : 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "plain\n");
    EXPECT_FALSE(std::filesystem::exists(log));
}

// ---- Program names ----

struct name_case {
    std::string invocation;
    // Null asks for a name derived from the invocation; an empty string counts as given and is
    // used as it stands.
    const char *given;
    std::string expected;
};

class ProgramName : public testing::TestWithParam<name_case> {};

TEST_P(ProgramName, GivenNameElseInvocationLessExe) {
    trv_invocation_name = GetParam().invocation;
    trv_set_program_name(GetParam().given);
    EXPECT_EQ(trv_program_name, GetParam().expected);
}

// ".exe" is removed in upper, lower or mixed case, and only from the very end: "tool.exe.bak" and
// "tool.exec" keep their full names.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramName,
                         testing::Values(name_case{"METRIX.EXE", nullptr, "METRIX"},
                                         name_case{"metrix.Exe", nullptr, "metrix"},
                                         name_case{"metrix", nullptr, "metrix"},
                                         name_case{"metrix.exe", "metrix", "metrix"},
                                         name_case{"tool", "", ""},
                                         name_case{"tool.exe.bak", nullptr, "tool.exe.bak"},
                                         name_case{"tool.exec", nullptr, "tool.exec"}));

// ---- Where the executable is ----

struct located_case {
    std::string stored_as;  // the name of the file on disk
    const char *program;    // the name given to trv_initialize
    // What the child should report after trv_initialize, not what it is given.
    std::string invocation, program_name;
};

/// The directory as the library names it: its real path, '/' between the components, and on
/// Win32 the drive letter in lower case.
std::filesystem::path on_disk(const std::string &dir) {
    // canonical resolves symbolic links and throws if the directory does not exist, so install
    // must come first. A temporary directory reached through a link would otherwise not match the
    // report.
    std::string real = std::filesystem::canonical(dir).generic_string();
    if (real.size() > 1 && real[1] == ':') {
        // "D:/tmp" becomes "d:/tmp". The cast to unsigned char is needed because tolower is
        // undefined for negative char values other than EOF.
        real[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(real[0])));
    }
    return real;
}

// Installs a copy of this test program as <tree>/tex/bin/<name> and starts it by that bare
// name through PATH, as a shell would.
class StartedFromPath : public testing::TestWithParam<located_case> {
  protected:
    // A null program becomes nullopt, which keeps the variable out of the child's environment and
    // so reaches trv_initialize as null again.
    run_result start(const std::string &name, const std::string &bin_dir, const char *program) {
        // bin_dir comes first in PATH, so the installed copy is found before a system program of
        // the same name. The two debug variables are removed because flags or a redirection from
        // the caller's environment could disturb the captured standard error.
        std::vector<env_change> env = {
            {"PATH", test_support::on_posix ? bin_dir + ":/usr/bin:/bin" : bin_dir},
            {"TROVE_RUNTIME_CHILD", "init"},
            {"TROVE_RUNTIME_ARGV0", name},
            {"TROVE_RUNTIME_PROGRAM", program ? std::optional<std::string>(program) : std::nullopt},
            {"TROVE_RUNTIME_RESULT", dir.path("result")},
            {"TROVE_SHM_NAME", unique_shm_name("init")},
            {"TEXMFCNF", dir.root()},
            {"TROVE_DEBUG", std::nullopt},
            {"TROVE_DEBUG_OUTPUT", std::nullopt}};
        return run_program(name, {name, "--gtest_filter=RuntimeChild.Run"}, env, dir);
    }
    std::string install(const std::string &relative_dir, const std::string &name) {
        const std::string target = dir.path(relative_dir);
        std::filesystem::create_directories(target);
        // copy_file throws if the target exists, so a name can be installed once per directory of
        // a tree.
        std::filesystem::copy_file(this_program(), target + "/" + name);
        // Replaces the copied mode, giving the owner read, write and execute and others nothing.
        std::filesystem::permissions(target + "/" + name, std::filesystem::perms::owner_all);
        return target;
    }
    // For a program in <tree>/tex/bin the three directories are <tree>/tex/bin, <tree>/tex and
    // <tree>, one step up at a time. bin must exist, since on_disk resolves it.
    std::string expected_report(const std::string &bin, const std::string &invocation,
                                const std::string &program) {
        const std::filesystem::path loc = on_disk(bin);
        return "SELFAUTOLOC=" + loc.generic_string() +
               "\nSELFAUTODIR=" + loc.parent_path().generic_string() +
               "\nSELFAUTOPARENT=" + loc.parent_path().parent_path().generic_string() +
               "\ninvocation=" + invocation + "\nprogram=" + program + "\n";
    }
    temp_tree dir;
};

TEST_P(StartedFromPath, PublishesTheDirectoriesAndNames) {
    const located_case &c = GetParam();
    const std::string bin = install("tex/bin", c.stored_as);
    const run_result r = start(c.stored_as, bin, c.program);
    // Stops here on failure, since there may be no result file to read, and shows the child's
    // messages instead.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.path("result")), expected_report(bin, c.invocation, c.program_name));
}

// A Win32 program is a file whose name ends in .exe.
const std::string stored = test_support::on_posix ? "metrix" : "metrix.exe";

// A given program name is used as it is; without one, the invocation loses its ".exe", so
// "METRIX.EXE" yields "METRIX" while the invocation keeps its full form.
INSTANTIATE_TEST_SUITE_P(Cases, StartedFromPath,
                         testing::Values(located_case{stored, "metrix", stored, "metrix"},
                                         located_case{"METRIX.EXE", nullptr, "METRIX.EXE",
                                                      "METRIX"},
                                         located_case{stored, nullptr, stored, "metrix"}));

// The directories and the invocation name follow the link: "metrix" on PATH is reported as
// metrix-1.0 in opt/tex/bin. The program name stays "metrix" because it was given explicitly.
TEST_F(StartedFromPath, ALinkOnPathLeadsToTheRealInstallation) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_symbolic_links;
    }
    const std::string real_bin = install("opt/tex/bin", "metrix-1.0");
    const std::string link_dir = dir.path("usr/bin");
    std::filesystem::create_directories(link_dir);
    std::filesystem::create_symlink(real_bin + "/metrix-1.0", link_dir + "/metrix");
    const run_result r = start("metrix", link_dir, "metrix");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.path("result")), expected_report(real_bin, "metrix-1.0", "metrix"));
}

TEST_F(StartedFromPath, AnExecutableGoneFromDiskIsFatal) {
    const std::string bin = install("tex/bin", stored);
    // The message carries the path as the system resolves it, so the expected text must start from
    // the canonical directory too.
    const std::string file = std::filesystem::canonical(bin).string() + "/" + stored;
    // Started by its full path, so PATH plays no part, while argv[0] is still the bare name.
    const run_result r = run_program(file, {stored, "--gtest_filter=RuntimeChild.Run"},
                                     {{"TROVE_RUNTIME_CHILD", "vanish"}}, dir);
    // 1 is the status of a fatal message; 2 would mean that the child could not take its own file
    // away.
    EXPECT_EQ(r.status, 1);
    // The path as the system gives it: on POSIX marked as deleted, on Win32 the one the
    // program was started from.
    const std::string gone = test_support::on_posix
                                 ? file + " (deleted)"
                                 : std::filesystem::path(file).make_preferred().string();
    // Nothing stands before ": fatal" because the vanish mode calls trv_locate_executable without
    // first setting an invocation name.
    EXPECT_EQ(r.err, ": fatal: This path points to an invalid file : " + gone + "\n");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- The C interface ----

TEST(RuntimeCInterface, FreeListReleasesTheStringsAndTheArray) {
    // The array comes from malloc and the strings from strdup, so free is the matching release for
    // both.
    char **list = static_cast<char **>(std::malloc(3 * sizeof(char *)));
    list[0] = ::strdup("a.afm");
    list[1] = ::strdup("b.afm");
    // The null entry marks the end of the list, as the call takes no count.
    list[2] = nullptr;
    ::trv_free_list(list);  // the leak checker of the sanitizer build proves the release
    ::trv_free_list(nullptr);
}

}  // namespace
}  // namespace trove
