// The user's cache on Windows: the local application data folder (LOCALAPPDATA, else the
// shell's folder of that name).
#include <windows.h>

#include <cstdlib>

#include "platform/shell_folders_win32.h"
#include "platform/user_cache.h"

namespace trove::platform {

namespace {

std::optional<std::string> local_app_data() {
    const char *named = std::getenv("LOCALAPPDATA");
    if (named != nullptr && named[0] != '\0') {
        return std::string(named);
    }
    constexpr int local_app_data_folder = 0x1c;  // CSIDL_LOCAL_APPDATA
    return win32::special_folder(nullptr, local_app_data_folder);
}

bool is_directory(const std::string &name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool make_directory(const std::string &name) {
    return is_directory(name) || CreateDirectoryA(name.c_str(), nullptr) || is_directory(name);
}

}  // namespace

std::optional<std::string> user_cache_directory(const std::string &program) {
    std::optional<std::string> base = local_app_data();
    if (!base) {
        return std::nullopt;
    }
    while (!base->empty() && (base->back() == '/' || base->back() == '\\')) {
        base->pop_back();
    }
    // The folders inherit the ACL of the user's profile.
    std::string dir = *base + "/" + program;
    if (!make_directory(*base) || !make_directory(dir)) {
        return std::nullopt;
    }
    return dir;
}

}  // namespace trove::platform
