// The desktop that Win32 windows of the tests (the credential dialogs, the Internet Error box)
// need, on the virtual display that make check-win32 starts.
#pragma once

namespace url_test {

/// Whether this process can make a window (true on POSIX, which needs none). Under Wine a
/// session whose desktop came up without a display makes none: its services were started by
/// a program that had no DISPLAY.
bool can_make_windows();

}  // namespace url_test
