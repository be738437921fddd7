// Temporary files made race-free: the name is chosen and the file created in one step.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace trove::platform {

struct temporary_file {
    std::string name;
    std::FILE *stream = nullptr;  ///< open for binary writing; the caller closes it
};

/// Creates a new file readable by its owner only, named prefix + a unique part, in the
/// directory named by TMP when that is a directory, else in the system's temporary
/// directory. None when no file can be created there.
std::optional<temporary_file> create_temporary_file(const char *prefix);

}  // namespace trove::platform
