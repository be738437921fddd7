// Helpers of the converter's reader and driver tests: running code or the program in a child
// process with its output captured, and small input files.
#pragma once

// Tests that include this header rely on these.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"
#include "metrix/model.h"
#include "scratch_stream.h"

namespace metrix_in_test {

using child_result = test_support::run_result;
using test_support::read_file;
using test_support::write_file;

/// Runs the child's part in a forked child with its output and errors captured; the child
/// ends at once (no at-exit handlers) with status 0 unless the part exits itself.
inline child_result run_child(const std::function<void()> &child) {
    return test_support::run_in_child([&] {
        child();
        std::fflush(nullptr);
        _exit(0);
        return 0;
    });
}

/// Runs `body` in a child process with a fresh converter model.
inline child_result run_in_child(const std::function<void()> &body) {
    return run_child([&] {
        metrix::reset_model();
        body();
    });
}

/// Runs the metrix program in `dir` with the arguments and extra environment variables;
/// before_exec runs in the child first. The shared block gets a name of this process's own.
inline child_result run_metrix(const std::string &dir, const std::vector<std::string> &args,
                               const std::map<std::string, std::string> &env = {},
                               const std::function<void()> &before_exec = {}) {
    test_support::run_options options;
    options.inherit_environment = true;
    options.cwd = dir;
    options.before_exec = before_exec;
    options.env.push_back("TROVE_SHM_NAME=metrix_in_" + std::to_string(getpid()));
    for (const auto &[name, value] : env) {
        options.env.push_back(name + "=" + value);
    }
    return test_support::run_program(test_support::built_program("metrix"), args, options);
}

inline std::string data_file(const std::string &name) {
    return std::string(TROVE_TEST_DATA_DIR) + "/" + name;
}

/// An encoding file's text: the vector `name` with the given glyphs, .notdef elsewhere, and
/// `comment` as a line of its own after the first row of names.
inline std::string encoding_text(const std::string &name, const std::map<int, std::string> &glyphs,
                                 const std::string &comment = "") {
    std::string text = "/" + name + " [\n";
    for (int code = 0; code < 256; ++code) {
        auto found = glyphs.find(code);
        text += "/" + (found == glyphs.end() ? std::string(".notdef") : found->second);
        text += code % 8 == 7 ? "\n" : " ";
        if (code == 7 && !comment.empty())
            text += comment + "\n";
    }
    return text + "] def\n";
}

/// The successors of a character's kerns, newest first, each followed by a blank.
inline std::string kerns_of(const char *name) {
    std::string text;
    for (const metrix::kern_entry &k : metrix::lookup_char(name)->kerns)
        text += k.successor + " ";
    return text;
}

/// The characters whose kerns a character shares, each followed by a blank.
inline std::string aliases_of(const char *name) {
    std::string text;
    for (const metrix::kern_alias &k : metrix::lookup_char(name)->kern_like)
        text += k.character->name + " ";
    return text;
}

}  // namespace metrix_in_test
