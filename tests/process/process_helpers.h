// Helpers of the tests that start real child processes: the scripts kept beside them, scripts
// of their own, and the NUL-separated words the scripts print.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"
#include "skips.h"

namespace process_helpers {

/// The scripts kept beside these tests.
inline std::string scripts_dir() {
    return TROVE_TEST_SOURCE_DIR "/tests/process/scripts";
}

/// The words of text, each ended by a NUL byte (as the scripts print their arguments).
inline std::vector<std::string> null_separated(const std::string &text) {
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

/// An executable shell script named name holding body after its first line.
inline void write_script(const std::string &name, const std::string &body) {
    test_support::write_file(name, "#!/bin/sh\n" + body, 0755);
}

/// What separates the directories of PATH.
constexpr char path_separator = test_support::on_posix ? ':' : ';';

/// PATH with dir in front.
inline std::string path_with(const std::string &dir) {
    const char *path = std::getenv("PATH");
    return path == nullptr ? dir : dir + path_separator + path;
}

/// The file name of a program called name: name.exe on Win32.
inline std::string program_file_name(const std::string &name) {
    return test_support::on_posix ? name : name + ".exe";
}

/// The test tool copied into dir as the program name, which runs steps (the tool's steps)
/// before its own arguments: a script of the test's own that gets its arguments byte for byte
/// on every platform, with no command interpreter in between.
inline void write_tool_script(const std::string &dir, const std::string &name,
                              const std::vector<std::string> &steps) {
    std::filesystem::copy_file(test_support::built_program("trove-test-tool"),
                               dir + "/" + program_file_name(name),
                               std::filesystem::copy_options::overwrite_existing);
    std::string kept;
    for (const std::string &step : steps) {
        kept += step;
        kept += '\0';
    }
    test_support::write_file(dir + "/" + name + ".steps", kept);
}

/// A generation script of the system's own kind named name in dir, a shell script on POSIX
/// and a batch file on Win32 (run by the command interpreter): it makes made/NAME+suffix,
/// NAME its first argument, holding "tfm" and a line end, and prints that file's name and
/// "\r\n".
inline void write_maker_script(const std::string &dir, const std::string &name,
                               const std::string &made, const std::string &suffix = "") {
    if (test_support::on_posix) {
        write_script(dir + "/" + name, "made='" + made + "'\necho tfm > \"$made/$1" + suffix +
                                           "\"\nprintf '%s\\r\\n' \"$made/$1" + suffix + "\"\n");
    } else {
        test_support::write_file(dir + "/" + name + ".bat", "@echo off\r\necho tfm>\"" + made +
                                                                "/%~1" + suffix + "\"\r\necho " +
                                                                made + "/%~1" + suffix + "\r\n");
    }
}

/// A text file that the library wrote in text mode, with its line ends as "\n": on Win32
/// they are "\r\n", as a Windows program's text files have them.
inline std::string read_text_file(const std::string &name) {
    std::string text = test_support::read_file(name);
    return test_support::on_posix ? text : test_support::unix_line_ends(text);
}

}  // namespace process_helpers
