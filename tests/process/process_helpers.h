// Helpers of the tests that start real child processes: the scripts kept beside them, scripts
// of their own, and the NUL-separated words the scripts print.
#pragma once

#include <string>
#include <vector>

#include "files.h"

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

}  // namespace process_helpers
