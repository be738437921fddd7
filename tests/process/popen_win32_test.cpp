// Child processes on Win32 with real programs: a program gets a name as one argument byte for
// byte, a batch file gets an ordinary name as one argument, and a name that the command
// interpreter would read as syntax never reaches a batch file (a canary file shows that no
// command hidden in the name ran).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "files.h"
#include "process/popen.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using process_helpers::null_separated;

std::string read_all(std::FILE *stream) {
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

/// A tree with the test tool as a program and a batch file that echoes its first argument
/// between brackets, and a canary file that a command smuggled in a name would delete.
class Win32Children : public testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(test_support::built_program("trove-test-tool"), tree_.path("tool.exe"));
        tree_.write("echo-name.bat", "@echo off\r\necho [%~1]\r\n");
        tree_.write("canary.txt", "alive");
    }
    std::string path(const std::string &name) const { return tree_.path(name); }
    test_support::temp_tree tree_;
};

struct name_case {
    const char *what;
    std::string name;
};

class ProgramArgument : public Win32Children, public testing::WithParamInterface<name_case> {};

TEST_P(ProgramArgument, ReachesTheProgramByteForByte) {
    const std::string command = "\"" + path("tool.exe") + "\" words";
    std::FILE *stream = trove::popen_with_argument(command.c_str(), GetParam().name, "r");
    ASSERT_NE(stream, nullptr);
    const std::string out = read_all(stream);
    EXPECT_EQ(trove::pclose(stream), 0);
    EXPECT_EQ(null_separated(out), std::vector<std::string>{GetParam().name});
    EXPECT_EQ(test_support::read_file(path("canary.txt")), "alive");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProgramArgument,
    testing::Values(name_case{"plain", "cmr10.tfm"}, name_case{"blanks", "my font 10.tfm"},
                    name_case{"quotes", "say \"x\" .tfm"},
                    name_case{"backslashes before a quote", "a\\\\\"b\\"},
                    name_case{"interpreter signs", "a & del canary.txt | x < y > z ^ %PATH% !"}),
    test_support::case_name());

TEST_F(Win32Children, ABatchFileGetsAnOrdinaryNameAsOneArgument) {
    const std::string command = "\"" + path("echo-name.bat") + "\"";
    std::FILE *stream = trove::popen_with_argument(command.c_str(), "my font 10.tfm", "r");
    ASSERT_NE(stream, nullptr);
    const std::string out = read_all(stream);
    EXPECT_EQ(trove::pclose(stream), 0);
    EXPECT_EQ(test_support::unix_line_ends(out), "[my font 10.tfm]\n");
}

class BatchRefusal : public Win32Children, public testing::WithParamInterface<name_case> {};

TEST_P(BatchRefusal, NeverStartsTheBatchFileAndSaysWhy) {
    const std::string command = "\"" + path("echo-name.bat") + "\"";
    // The program's path as the search gives it, with the system's separators.
    std::string batch = path("echo-name.bat");
    std::replace(batch.begin(), batch.end(), '/', '\\');
    testing::internal::CaptureStderr();
    std::FILE *stream = trove::popen_with_argument(command.c_str(), GetParam().name, "r");
    const std::string err = testing::internal::GetCapturedStderr();
    if (stream != nullptr) {
        read_all(stream);
        trove::pclose(stream);
    }
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(err, "warning: popen: `" + GetParam().name +
                       "' holds one of & | < > ^ % \" ! that the command interpreter would read "
                       "as syntax; " +
                       batch + " is not started.\n");
    EXPECT_EQ(test_support::read_file(path("canary.txt")), "alive");
}

INSTANTIATE_TEST_SUITE_P(Names, BatchRefusal,
                         testing::Values(name_case{"ampersand", "x & del canary.txt"},
                                         name_case{"bar", "x | del canary.txt"},
                                         name_case{"less", "x < canary.txt"},
                                         name_case{"greater", "x > canary.txt"},
                                         name_case{"caret", "x ^& del canary.txt"},
                                         name_case{"percent", "%COMSPEC% /c del canary.txt"},
                                         name_case{"quote", "x\" & del canary.txt & \""}),
                         test_support::case_name());

}  // namespace
