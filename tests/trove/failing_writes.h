// A stream whose buffered writes fail when it is closed, for the tests of failed closes.
#pragma once

#include <cstdio>
#include <string>
#ifdef _WIN32
#include <io.h>
#endif

namespace failing_writes {

#ifdef _WIN32
/// Win32 has no device that refuses writes: the file opened there loses its descriptor
/// underneath the stream (doom), so that the flush at the close fails.
inline const char *const system_text = "Bad file descriptor";
inline std::string target(const std::string &dir) {
    return dir + "/doomed";
}
inline void doom(std::FILE *f) {
    _close(_fileno(f));
}
#else
inline const char *const system_text = "No space left on device";
inline std::string target(const std::string &) {
    return "/dev/full";
}
inline void doom(std::FILE *) {}
#endif

}  // namespace failing_writes
