// Finding a file as the engines and drivers find it, and saying how: through which ls-R, or
// on disk where no ls-R covers its directory, or not at all because a covering ls-R is stale.
#pragma once

#include <optional>
#include <string>

#include "doctor/databases.h"
#include "doctor/findings.h"
#include "trove/trove.h"

namespace doctor {

struct location {
    /// The file found on disk along the format's path (also when a stale ls-R hides it).
    std::optional<std::string> file;
    finding line;
};

/// Looks for `name` along the path of `format`.
location locate(const std::string &name, trv_file_format format, databases &dbs);
/// How `name`, found on disk as `file`, is found: through an ls-R or past a stale one.
finding found_through(const std::string &name, const std::string &file, databases &dbs);

}  // namespace doctor
