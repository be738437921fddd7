// The build tree's programs find their libraries in the build tree and the system's
// directories only: never in the directory their user stands in, where any file named like
// a library (libc.so.6) would be loaded in place of the real one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "files.h"

namespace {

struct program_case {
    const char *what;
    const char *program;
    std::vector<std::string> args;
};

void PrintTo(const program_case &c, std::ostream *os) {
    *os << c.what;
}

/// The files the dynamic loader tried that are not absolute names, from its LD_DEBUG=libs
/// report: each comes from an empty or relative run-path element.
std::vector<std::string> relative_tries(const std::string &report) {
    std::vector<std::string> relative;
    std::istringstream lines(report);
    const std::string marker = "trying file=";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos && line.compare(at + marker.size(), 1, "/") != 0) {
            relative.push_back(line.substr(at + marker.size()));
        }
    }
    return relative;
}

class BuildTreeProgram : public testing::TestWithParam<program_case> {};

TEST_P(BuildTreeProgram, LooksForNoLibraryInTheCurrentDirectory) {
    test_support::temp_tree cwd("trove-run-path");
    const std::string block = test_support::unique_block_name("run-path");
    test_support::run_options options;
    options.env = {"PATH=/usr/bin:/bin", "LD_DEBUG=libs", "TROVE_SHM_NAME=" + block,
                   "TEXMFCNF=" + cwd.root()};
    options.cwd = cwd.root();
    const auto result = test_support::run_program(test_support::built_program(GetParam().program),
                                                  GetParam().args, options);
    test_support::remove_blocks(block);
    EXPECT_EQ(result.status, 0) << result.err;
    // The report names at least the library of the project or the C library.
    EXPECT_NE(result.err.find("trying file=/"), std::string::npos) << result.err;
    EXPECT_EQ(relative_tries(result.err), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Programs, BuildTreeProgram,
                         testing::Values(program_case{"trove", "trove", {"--version"}},
                                         program_case{"metrix", "metrix", {"--version"}},
                                         program_case{"holder", "trove-block-holder", {}}),
                         test_support::case_name());

}  // namespace
