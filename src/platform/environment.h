// The process's environment and its own whereabouts: variables, the running executable's
// path, the account's home directory, and a name's real on-disk spelling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trove::platform {

/// The variable's value, or nullopt when it is unset.
std::optional<std::string> get_env(const char *name);
/// Sets name to value for this process and its children; false when the system refuses.
bool put_env(const std::string &name, const std::string &value);
/// How many times put_env has asked the system, so that callers can prove they skip it.
uint64_t put_env_calls();
/// The real path of the running program.
std::optional<std::string> executable_path();
/// Whether `path`, as executable_path() gave it, is already the file's full name with every
/// link resolved, so that no further resolution (a system call per directory) is needed.
bool executable_path_is_resolved(const std::string &path);
/// The value of the home variable as the system reads it: on Windows with its %NAME%
/// references expanded (none when that fails or needs more than 260 bytes), elsewhere as is.
std::optional<std::string> expand_home_value(const std::string &value);
/// The home directory the account database gives this process's user.
std::optional<std::string> account_home();
/// The absolute path with every link resolved; nullopt when a component does not exist.
std::optional<std::string> real_path(const std::string &path);

/// The step at which redirecting standard error failed.
enum class redirect_failure { none, open, duplicate, redirect };

/// Makes standard error write to file (nullopt: to standard output's descriptor), appending
/// or truncating; on failure standard error is unchanged and error holds the system's code.
redirect_failure redirect_stderr(const std::optional<std::string> &file, bool append, int &error);

}  // namespace trove::platform
