// Support for tests of what a program does when the system refuses it resources: limits on
// the running process, which POSIX has and Win32 lacks (tests skip there with this reason).
#pragma once

#include <cstddef>

namespace test_support {

#ifdef _WIN32
constexpr bool resource_limits = false;
#else
constexpr bool resource_limits = true;
#endif
constexpr const char *no_resource_limits = "Win32 has no resource limits on a running process";

/// Limits this process's address space to what it uses now and more bytes.
void limit_address_space(std::size_t more);
/// Files this process writes may grow to bytes only; a write beyond fails as on a full disk.
void limit_file_size(std::size_t bytes);
/// Leaves this process no descriptor to open, until it exits.
void exhaust_descriptors();

}  // namespace test_support
