// The reasons for which a test skips on one platform, so that each is said one way.
#pragma once

namespace test_support {

#ifdef _WIN32
constexpr bool on_posix = false;
#else
constexpr bool on_posix = true;
#endif

constexpr const char *no_symbolic_links = "symbolic links are a POSIX test here";
constexpr const char *no_fifos = "Win32 has no named pipes in the file system";
constexpr const char *no_other_users = "another user needs root on POSIX";
constexpr const char *no_proxy_from_environment =
    "WinINet takes the system's proxy settings as its session opens, not http_proxy";
constexpr const char *no_long_command_lines = "a Win32 command line holds 32767 characters";
constexpr const char *no_devices = "Win32 has no /dev/full or /dev/null files";

}  // namespace test_support
