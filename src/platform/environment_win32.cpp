// The environment on Windows: the process's environment block (which children inherit), the
// module file name, the documents folder as home, and the standard error handle.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/shell_folders_win32.h"

namespace trove::platform {

namespace {
uint64_t system_puts = 0;
}

std::optional<std::string> get_env(const char *name) {
    // The block itself, not the C library's copy: it alone can hold an empty value.
    std::vector<char> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(length + 1);
    }
}

bool put_env(const std::string &name, const std::string &value) {
    ++system_puts;
    // The C library's copy drops a variable set to the empty text, so the block, which the
    // children inherit and get_env reads, is set as well.
    _putenv_s(name.c_str(), value.c_str());
    return SetEnvironmentVariableA(name.c_str(), value.c_str()) != 0;
}

uint64_t put_env_calls() {
    return system_puts;
}

std::optional<std::string> executable_path() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool executable_path_is_resolved(const std::string &) {
    // The module's name may hold short (8.3) names: the long form comes from the file system.
    return false;
}

std::optional<std::string> expand_home_value(const std::string &value) {
    char expanded[MAX_PATH];
    const DWORD length = ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
    if (length == 0 || length > sizeof expanded) {
        return std::nullopt;
    }
    return std::string(expanded);
}

namespace {

HWND desktop_window() {
    using desktop_fn = HWND(WINAPI *)();
    dynamic_library user32;
    auto get_desktop_window = user32.load("user32.dll")
                                  ? reinterpret_cast<desktop_fn>(user32.symbol("GetDesktopWindow"))
                                  : nullptr;
    return get_desktop_window != nullptr ? get_desktop_window() : nullptr;
}

}  // namespace

// The user's documents folder (identifier 5), made when missing, with the desktop window as
// owner; both libraries are loaded for this question only.
std::optional<std::string> account_home() {
    HWND owner = desktop_window();
    if (owner == nullptr) {
        return std::nullopt;
    }
    return win32::special_folder(owner, CSIDL_PERSONAL);
}

namespace {

/// Where the components of a full path begin: after "x:\\" or after "\\\\server\\share\\".
size_t root_length(const std::string &full) {
    if (full.size() >= 3 && full[1] == ':') {
        return 3;
    }
    if (full.starts_with("\\\\")) {
        const size_t server_end = full.find('\\', 2);
        const size_t share_end =
            server_end == std::string::npos ? server_end : full.find('\\', server_end + 1);
        return share_end == std::string::npos ? full.size() : share_end + 1;
    }
    return 0;
}

/// The full path with every component as the directory lists it (its long name, in the
/// case it was created with); none when a component does not exist.
std::optional<std::string> on_disk_spelling(const std::string &full) {
    const size_t root = root_length(full);
    std::string result = full.substr(0, root);
    // The drive letter in lower case, as the library writes it everywhere.
    if (root == 3 && result[0] >= 'A' && result[0] <= 'Z') {
        result[0] = static_cast<char>(result[0] - 'A' + 'a');
    }
    size_t start = root;
    while (start < full.size()) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string component = full.substr(start, end - start);
        if (component.find_first_of("*?") != std::string::npos) {
            return std::nullopt;
        }
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA((result + component).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        FindClose(search);
        result += found.cFileName;
        if (end < full.size()) {
            result += '\\';
        }
        start = end + 1;
    }
    return result;
}

}  // namespace

std::optional<std::string> real_path(const std::string &path) {
    const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::nullopt;
    }
    std::vector<char> buffer(needed + 1);
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) {
        return std::nullopt;
    }
    return on_disk_spelling(std::string(buffer.data(), length));
}

namespace {

int open_target(const std::optional<std::string> &file, bool append) {
    if (!file) {
        return 1;
    }
    const int flags = _O_WRONLY | _O_CREAT | (append ? _O_APPEND : _O_TRUNC);
    return _open(file->c_str(), flags, _S_IREAD | _S_IWRITE);
}

}  // namespace

redirect_failure redirect_stderr(const std::optional<std::string> &file, bool append, int &error) {
    const int target = open_target(file, append);
    if (target < 0) {
        error = errno;
        return redirect_failure::open;
    }
    // As on POSIX, the old standard error stays open behind a duplicate on success.
    const int saved = _dup(2);
    if (saved < 0) {
        error = errno;
        if (file) {
            _close(target);
        }
        return redirect_failure::duplicate;
    }
    // What the stream holds belongs to the old standard error.
    std::fflush(stderr);
    const bool redirected = _dup2(target, 2) == 0;
    error = errno;
    if (file) {
        _close(target);
    }
    if (!redirected) {
        _close(saved);
        return redirect_failure::redirect;
    }
    // Children are given the standard handles, not the C library's descriptors.
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    // The C runtime buffers standard error that is no console. Unbuffered, as on POSIX, what
    // this process and its children write lands in the shared file in the order written.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return redirect_failure::none;
}

}  // namespace trove::platform
