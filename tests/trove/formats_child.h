// Helpers of the format, configuration and variable tests: each case runs in a child process
// of its own, since the library reads its configuration once per process, and in a temporary
// tree of real files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "files.h"
#include "scoped.h"

namespace formats_test {

using outcome = test_support::run_result;

/// A temporary tree that the unprivileged user some cases switch to can read.
class temp_tree : public test_support::temp_tree {
  public:
    temp_tree() : test_support::temp_tree("trove-fmt", 0755) {}
};

/// Runs body in a forked child with its own shared block and the given environment; the
/// body's result is the exit status. The child is stopped after a minute at most.
inline outcome run_child(const std::vector<std::pair<std::string, std::string>> &env,
                         const std::function<int()> &body) {
    const std::string block = test_support::unique_block_name("fmt");
    outcome result = test_support::run_in_child([&] {
        test_support::set_variable("TROVE_SHM_NAME", block.c_str());
        for (const char *name : {"TROVE_DEBUG", "TROVE_DEBUG_OUTPUT", "TEXMFCNF", "TRV_DOT"}) {
            test_support::set_variable(name, std::nullopt);
        }
        for (const auto &[name, value] : env) {
            test_support::set_variable(name.c_str(), value.c_str());
        }
        return body();
    });
    test_support::remove_blocks(block);
    return result;
}

/// The file name of the running test program, which opens the library's fatal messages.
inline std::string invocation_name() {
    return std::filesystem::path(test_support::this_program()).filename().string();
}

/// Switches a child to an unprivileged user when it runs as root, so that permission bits
/// count; false when that is impossible.
inline bool drop_root() {
#ifdef _WIN32
    return true;
#else
    if (geteuid() != 0) {
        return true;
    }
    return setgid(65534) == 0 && setuid(65534) == 0;
#endif
}

/// Why a test of a file made unreadable by its mode skips on Win32.
constexpr const char *no_unreadable_files = "a Win32 file's mode cannot make it unreadable";

}  // namespace formats_test
