// Programs of the build run as children, each bounded in time, with their output kept.
#pragma once

#include <string>
#include <vector>

namespace url_test {

struct child_result {
    int status = -1;  ///< the exit status; -1 when the child did not exit normally
    std::string out;
    std::string err;
};

/// Runs argv (the first word is looked up in PATH) with the extra environment entries
/// (NAME=VALUE), standard input from input, in directory cwd (when given), for at most 60
/// seconds.
child_result run_child(const std::vector<std::string> &argv,
                       const std::vector<std::string> &environment = {},
                       const std::string &input = "", const std::string &cwd = "");

/// The path of a program of the build ("trove", "metrix").
std::string built_program(const std::string &name);

}  // namespace url_test
