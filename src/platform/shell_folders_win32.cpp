// The shell's special folders through SHGetSpecialFolderPathA.
#include "platform/shell_folders_win32.h"

#include "platform/dynamic_library.h"

namespace trove::platform::win32 {

// Looks the shell function up at run time and turns each failure, from a DLL that does not load to
// an empty path, into nullopt.
std::optional<std::string> special_folder(HWND owner, int id) {
    using folder_fn = BOOL(WINAPI *)(HWND, LPSTR, int, BOOL);
    dynamic_library shell32;
    auto get_folder = shell32.load("shell32.dll")
                          ? reinterpret_cast<folder_fn>(shell32.symbol("SHGetSpecialFolderPathA"))
                          : nullptr;
    // Starts empty so that a call reporting success without writing a path still yields none.
    char folder[MAX_PATH] = "";
    if (get_folder == nullptr || !get_folder(owner, folder, id, TRUE) || folder[0] == '\0') {
        return std::nullopt;
    }
    return std::string(folder);
}

}  // namespace trove::platform::win32
