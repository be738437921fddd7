// The folder where a program keeps what it can always make again for this user.
#pragma once

#include <optional>
#include <string>

namespace trove::platform {

/// The user's cache folder for `program`, made (for the user alone) when missing: below
/// XDG_CACHE_HOME when that is absolute, else below ~/.cache, on POSIX; below the local
/// application data folder on Windows. None when there is no such folder and none can be
/// made. The name ends without a separator.
std::optional<std::string> user_cache_directory(const std::string &program);

}  // namespace trove::platform
