// Helpers of the tests that start real child processes: the scripts kept beside them and
// scripts of their own.
#pragma once

#include <string>

#include "files.h"

namespace process_helpers {

/// The scripts kept beside these tests.
inline std::string scripts_dir() {
    return TROVE_TEST_SOURCE_DIR "/tests/process/scripts";
}

/// An executable shell script named name holding body after its first line.
inline void write_script(const std::string &name, const std::string &body) {
    test_support::write_file(name, "#!/bin/sh\n" + body, 0755);
}

}  // namespace process_helpers
