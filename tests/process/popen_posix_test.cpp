/*
 * Runs popen and pclose against real child processes, mostly small scripts found through PATH that
 * report what they were given. A read-mode test opens the stream, reads it to the end and then
 * closes it, since the child's exit code comes only from pclose. Others write to the child, or
 * check the null result, errno and message of a refused command. Words that a shell would act on
 * are passed to show that they arrive as plain text.
 */
#include "process/popen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files.h"
#include "process_helpers.h"
#include "scoped.h"

namespace {

using process_helpers::null_separated;
using process_helpers::scripts_dir;
using test_support::read_file;
using test_support::scoped_env;
using test_support::temp_tree;

// Reads until the pipe reports its end, which comes once no process holds the writing side. Zero
// bytes are kept, as the argument lists rely on them.
std::string read_all(std::FILE *stream) {
    std::string text;
    // An int, so that EOF stays distinct from the byte 0xFF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

/// The test scripts come first on PATH; the system's tools stay reachable behind them.
class Popen : public testing::Test {
  protected:
    Popen() : path_("PATH", scripts_dir() + ":" + std::getenv("PATH")) {}

    /// Runs command in read mode: what it printed and pclose's result.
    std::pair<std::string, int> run(const char *command) {
        std::FILE *stream = trove::popen(command, "r");
        EXPECT_NE(stream, nullptr) << command;
        // The expectation above does not stop the function, and a fatal assertion cannot be used
        // where a value is returned. The -2 matches neither an exit code nor pclose's -1.
        if (stream == nullptr) {
            return {"", -2};
        }
        // Must come before pclose, after which the stream can no longer be read.
        std::string text = read_all(stream);
        return {text, trove::pclose(stream)};
    }

    scoped_env path_;
};

TEST_F(Popen, HandsTheChildTheParsedWords) {
    // Without the C++ escapes the words are a, "b c", 'd\'e', f\"g and \h. The zero bytes between
    // the printed arguments show where each one ends, even when it holds a blank.
    auto [output, status] = run("print-args a \"b c\" 'd\\'e' f\\\"g \\h");
    EXPECT_EQ(null_separated(output), (std::vector<std::string>{"a", "b c", "d'e", "f\"g", "\\h"}));
    EXPECT_EQ(status, 0);
}

TEST_F(Popen, DropsRedirectionsInsteadOfApplyingThem) {
    temp_tree dir;
    // Neither file exists, so applying the input redirection would fail and applying the output
    // one would create the file checked below.
    std::string command = "print-args x > " + dir.path("out") + " < " + dir.path("in");
    auto [output, status] = run(command.c_str());
    EXPECT_EQ(null_separated(output), (std::vector<std::string>{"x"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
}

TEST_F(Popen, RunsNoShellWhateverTheWordsHold) {
    temp_tree dir;
    std::string canary = dir.path("canary");
    test_support::write_file(canary, "untouched");
    for (const std::string &word :
         {"; rm " + canary, "&& rm " + canary, "$(rm " + canary + ")", "`rm " + canary + "`"}) {
        // The single quotes keep the text one word for the parser. A shell started later on would
        // still see the rm and could remove the canary.
        std::string command = "print-args '" + word + "'";
        auto [output, status] = run(command.c_str());
        EXPECT_EQ(null_separated(output), std::vector<std::string>{word});
    }
    EXPECT_EQ(read_file(canary), "untouched");
}

TEST_F(Popen, StartsTheProgramTheWholeFirstWordNames) {
    temp_tree dir;
    process_helpers::write_script(dir.path("two words"), "printf whole\n");
    process_helpers::write_script(dir.path("two"), "printf cut\n");
    // PATH holds just this tree, so both names can only come from the two scripts above.
    scoped_env path("PATH", dir.root());
    EXPECT_EQ(run("'two words' x").first, "whole");
    EXPECT_EQ(run("two words").first, "cut");
}

TEST_F(Popen, GivesBackTheChildsExitCode) {
    EXPECT_EQ(run("exit-with 3").second, 3);
    EXPECT_EQ(run("exit-with 0").second, 0);
    // The largest exit code POSIX passes on, and still not mistaken for the -1 of a failed close.
    EXPECT_EQ(run("exit-with 255").second, 255);
}

TEST_F(Popen, ClosingTwiceReportsTheSecondTime) {
    std::FILE *stream = trove::popen("exit-with 7", "r");
    ASSERT_NE(stream, nullptr);
    read_all(stream);
    EXPECT_EQ(trove::pclose(stream), 7);
    testing::internal::CaptureStderr();
    // The first close must have dropped the child from the record, so the exit code 7 is not
    // reported again.
    EXPECT_EQ(trove::pclose(stream), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pclose: error, file not found.");
}

TEST_F(Popen, RefusesAStreamItDidNotOpen) {
    std::FILE *other = std::tmpfile();
    testing::internal::CaptureStderr();
    EXPECT_EQ(trove::pclose(other), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pclose: error, file not found.");
    // The refusal leaves the stream open, so the test still has to close it.
    std::fclose(other);
}

// Such a child has no exit code. The message differs from the one for an unknown stream, though
// both calls return -1.
TEST_F(Popen, ReportsAChildThatEndedBySignal) {
    std::FILE *stream = trove::popen("kill-self", "r");
    ASSERT_NE(stream, nullptr);
    read_all(stream);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trove::pclose(stream), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pclose: can't get process exit code\n");
}

// Adds only the parameter interface, because Popen already derives from testing::Test and
// TestWithParam would bring in a second copy of it.
class PopenWrite : public Popen, public testing::WithParamInterface<const char *> {};

TEST_P(PopenWrite, FeedsTheChildsStandardInput) {
    temp_tree dir;
    std::string command = "copy-input " + dir.path("copy");
    std::FILE *stream = trove::popen(command.c_str(), GetParam());
    ASSERT_NE(stream, nullptr);
    std::fputs("line one\nline two\n", stream);
    // Closing sends the buffered text, ends the child's input and waits for its exit, so the copy
    // is complete when it is read next.
    EXPECT_EQ(trove::pclose(stream), 0);
    EXPECT_EQ(read_file(dir.path("copy")), "line one\nline two\n");
}

// The mode "rw" has to behave as a write mode.
INSTANTIATE_TEST_SUITE_P(Modes, PopenWrite, testing::Values("w", "wb", "rw"));

TEST_F(Popen, ALaterChildDoesNotHoldAnEarlierPipeOpen) {
    temp_tree dir;
    std::string command = "copy-input " + dir.path("copy");
    std::FILE *writer = trove::popen(command.c_str(), "w");
    ASSERT_NE(writer, nullptr);
    // A later child holding the writer's descriptor would keep the first child's input open
    // after pclose closed it, and the first child would never see its end.
    int descriptor = fileno(writer);
    ASSERT_LT(descriptor, 10) << "the shell of the script keeps its own file there";
    std::string probe = "fd-open " + std::to_string(descriptor);
    // The probe runs while the writer is still open, the one moment at which a leaked descriptor
    // would show.
    auto [output, status] = run(probe.c_str());
    EXPECT_EQ(output, "closed\n");
    std::fputs("data", writer);
    EXPECT_EQ(trove::pclose(writer), 0);
    EXPECT_EQ(read_file(dir.path("copy")), "data");
}

TEST_F(Popen, LeavesTheOtherStandardHandlesToTheChild) {
    // The capture redirects descriptor 2 itself, so it also catches what an inheriting child
    // prints. Only standard output goes through the pipe, hence the empty output.
    testing::internal::CaptureStderr();
    auto [output, status] = run("print-error \"to the parent\\'s error\"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the parent's error");
    EXPECT_EQ(output, "");
}

struct refusal_case {
    const char *command;
    const char *mode;
    std::string message;
    // The errno expected after the call; 0 means that it was left as the test set it.
    int error;
    friend void PrintTo(const refusal_case &c, std::ostream *os) {
        *os << testing::PrintToString(std::string(c.command ? c.command : "(null)")) << " mode "
            << c.mode;
    }
};

class PopenRefusal : public Popen, public testing::WithParamInterface<refusal_case> {};

TEST_P(PopenRefusal, GivesNullAndItsMessage) {
    errno = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(trove::popen(GetParam().command, GetParam().mode), nullptr);
    // Taken before the captured text is read, which may itself change errno.
    int error = errno;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().message);
    EXPECT_EQ(error, GetParam().error);
}

// A null command, a pipeline and an unknown program are refused without a message, so errno alone
// tells the last two apart. The last two rows show the parser's own messages coming through.
INSTANTIATE_TEST_SUITE_P(
    Commands, PopenRefusal,
    testing::Values(refusal_case{nullptr, "r", "", 0},
                    refusal_case{"print-args a | print-args b", "r", "", EINVAL},
                    refusal_case{"no-such-program-here x", "r", "", ENOENT},
                    refusal_case{"print-args x", "a", "popen: invalid mode a\n", EINVAL},
                    refusal_case{"print-args 'x", "r", "Unmatched quote character.", EINVAL},
                    refusal_case{"", "r", "No command name seen.", EINVAL}));

TEST_F(Popen, ReportsAProgramThatCannotStart) {
    temp_tree dir;
    // Executable, but no format the system can start: no shell is tried in its place.
    test_support::write_file(dir.path("not-a-program"), "echo hello\n", 0755);
    std::string command = dir.path("not-a-program");
    testing::internal::CaptureStderr();
    EXPECT_EQ(trove::popen(command.c_str(), "r"), nullptr);
    char expected[64];
    // The error number is printed in hexadecimal; on Linux, where ENOEXEC is 8, the line ends in
    // "CreateProcess 8".
    std::snprintf(expected, sizeof expected, "popen: CreateProcess %x\n", ENOEXEC);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST_F(Popen, HandsTheLastArgumentOverUntouched) {
    // Parsing this text would fail, as its apostrophe is never closed. It must therefore bypass
    // the parser that splits the command before it.
    std::string last = "a b\t'c\" \\d <e> |f (g";
    std::FILE *stream = trove::popen_with_argument("print-args first", last, "r");
    ASSERT_NE(stream, nullptr);
    std::string output = read_all(stream);
    EXPECT_EQ(trove::pclose(stream), 0);
    EXPECT_EQ(null_separated(output), (std::vector<std::string>{"first", last}));
}

// Each thread expects its own exit code, 1 to 8, so a child credited to the wrong stream shows up
// as a failure.
TEST_F(Popen, KeepsChildrenApartAcrossThreads) {
    constexpr int threads = 8;
    constexpr int rounds = 10;
    // Sized before the threads start, and each one writes only its own element, so no lock is
    // needed.
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            for (int round = 0; round < rounds; ++round) {
                std::string command = "exit-with " + std::to_string(t + 1);
                std::FILE *stream = trove::popen(command.c_str(), "r");
                // The comma operator reads the output to its end first and then compares pclose's
                // result. A null stream skips both.
                if (stream == nullptr || (read_all(stream), trove::pclose(stream)) != t + 1) {
                    ++failures[t];
                }
            }
        });
    }
    // All threads must have ended before the counts are read.
    for (std::thread &worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures, std::vector<int>(threads, 0));
}

}  // namespace
