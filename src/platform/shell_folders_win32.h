// The shell's special folders on Windows, asked of shell32 loaded at run time: a program starts
// without the shell, and most runs never ask.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace trove::platform::win32 {

/// The special folder `id` (a CSIDL_ number), made when it is missing, with `owner` as the
/// owner of any dialog; none when the shell gives none.
std::optional<std::string> special_folder(HWND owner, int id);

}  // namespace trove::platform::win32
