// Replacement files on Windows: a new file beside the target made with CREATE_NEW, then
// MoveFileExA over the target.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/output_file.h"
#include "platform/signal_cleanup.h"

namespace trove::platform {

namespace {

// What a name reaches decides how it is written: missing and regular go through a temporary, the
// other two are opened directly.
enum class name_kind { missing, regular, directory, device };

std::optional<file_identity> identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return file_identity{info.dwVolumeSerialNumber,
                         static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// An access of 0 asks for metadata only, which works even when another process has the file open
// without sharing. FILE_FLAG_BACKUP_SEMANTICS is required to open a directory.
HANDLE open_for_query(const std::string &name) {
    return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

name_kind kind_of(const std::string &name) {
    HANDLE file = open_for_query(name);
    if (file == INVALID_HANDLE_VALUE) {
        // Any failure to open counts as missing; creating the temporary then reports the real
        // error if the folder cannot be used.
        return name_kind::missing;
    }
    // Stays device for whatever is not on a disk or cannot be queried.
    name_kind kind = name_kind::device;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)) {
        kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? name_kind::directory
                                                                       : name_kind::regular;
    }
    CloseHandle(file);
    return kind;
}

// The result is ready to have a file name appended: "out\a.map" gives "out\", "C:a.map" gives "C:"
// (that drive's current folder) and "a.map" gives ".\".
std::string directory_of(const std::string &name) {
    const size_t separator = name.find_last_of("/\\");
    if (separator == std::string::npos) {
        return name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : ".\\";
    }
    return name.substr(0, separator + 1);
}

// Callers report errors through errno, so the Win32 codes are mapped here; those without a case
// become EIO.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

std::optional<replacement_file> open_temporary(const std::string &target) {
    std::random_device seed;
    // Mixing in the process id gives two processes different seeds even if random_device hands
    // both the same value.
    std::mt19937 random(seed() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            directory_of(target) + ".metrix-" + std::to_string(random() % 100000000u);
        // Spans creation and registration within one attempt, so that an interrupt cannot come
        // between them; it ends with each pass of the loop.
        signals_deferred hold;
        // Deletable while open, so the clean-up of an interrupt can remove it.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // CREATE_NEW fails when the name is taken, so an existing file is never opened or
            // truncated. Only this error is worth another name.
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            errno = errno_of(GetLastError());
            return {};
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
        std::FILE *stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (stream == nullptr) {
            // Once _open_osfhandle succeeds, the descriptor owns the handle and _close releases
            // both. Before that the handle must be closed directly, and closing both would release
            // it twice.
            fd < 0 ? CloseHandle(file) : _close(fd);
            DeleteFileA(name.c_str());
            errno = EIO;
            return {};
        }
        remove_on_signal(name);
        return replacement_file{stream, name, target};
    }
    // Reached only when all 100 names were taken.
    errno = EEXIST;
    return {};
}

}  // namespace

std::optional<file_identity> regular_file_identity(std::FILE *stream) {
    if (stream == nullptr) {
        return {};
    }
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1) {
        return {};
    }
    return identity_of(reinterpret_cast<HANDLE>(handle));
}

std::optional<file_identity> regular_file_identity(const std::string &name) {
    HANDLE file = open_for_query(name);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    // The handle is closed only after the query, and on every outcome, since identity_of leaves it
    // open.
    std::optional<file_identity> identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

std::optional<replacement_file> open_replacement(const std::string &name) {
    switch (kind_of(name)) {
        case name_kind::missing:
            return open_temporary(name);
        case name_kind::regular: {
            const DWORD attributes = GetFileAttributesA(name.c_str());
            // A read-only file is not replaced behind the user's back.
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                errno = EACCES;
                return {};
            }
            return open_temporary(name);
        }
        case name_kind::directory:
        case name_kind::device:
            break;
    }
    // A device is written in place, with an empty temp_name telling the later steps that there is
    // nothing to move or delete. A directory fails in fopen.
    std::FILE *stream = std::fopen(name.c_str(), "wb");
    if (stream == nullptr) {
        return {};
    }
    return replacement_file{stream, "", name};
}

// The new file's ACL is inherited from its folder: the profile folders are the user's.
std::optional<replacement_file> open_new_replacement(const std::string &name, bool) {
    return open_temporary(name);
}

namespace {

// With the pause below this makes 100 waits of 10 ms, one second in all, around 101 tries: attempt
// runs from 0 to 100 and the last failure returns without a pause.
constexpr int replace_attempts = 100;
constexpr DWORD replace_pause_ms = 10;

}  // namespace

bool install_replacement(const replacement_file &file) {
    // The target was written directly, so it is already in place.
    if (file.temp_name.empty()) {
        return true;
    }
    // Stays in force through all the retries, so that a successful move and the forgetting of the
    // name are not split by a signal.
    signals_deferred hold;
    // A file that another process holds open (a driver reading a map file, another
    // installer's check of the tree) cannot be replaced until it is closed: such a
    // replacement is tried again for a second before it counts as failed.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(file.temp_name.c_str(), file.target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            forget_on_signal(file.temp_name);
            return true;
        }
        // Read at once, before another call can replace it.
        const DWORD error = GetLastError();
        // Both codes can mean that someone holds the target open. Any other error will not pass
        // with time and fails on the first try.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            attempt == replace_attempts) {
            errno = errno_of(error);
            // The temporary is still on disk and registered, so the caller can pass the same file
            // to discard_replacement.
            return false;
        }
        Sleep(replace_pause_ms);
    }
}

// The stream must be closed first or the name may linger: a file opened with FILE_SHARE_DELETE can
// be deleted while open, but goes away fully once its last handle closes.
void discard_replacement(const replacement_file &file) {
    if (!file.temp_name.empty()) {
        signals_deferred hold;
        DeleteFileA(file.temp_name.c_str());
        forget_on_signal(file.temp_name);
    }
}

}  // namespace trove::platform
