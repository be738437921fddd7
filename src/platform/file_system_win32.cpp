// The real file system on Windows: GetFileAttributesA, FindFirstFileA and the C library's
// open. A listing gives every entry's directory flag, so nothing costs a further query.
#include <windows.h>

#include <cerrno>

#include "platform/file_system.h"

namespace trove::platform {
namespace {

// Answers questions about names through Win32 calls and gives each failure in portable form. A
// failed query passes from GetLastError through errno_of to failure, so the codes mapped to ENOENT
// here decide what counts as absent and not as an error. Directories reached through attributes,
// and linked directories in a listing, also get a volume and file index from directory_identity,
// by which a walk can recognise a directory it has met before. The file system object has no state
// of its own, and one shared instance is handed out.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_BUFFER_OVERFLOW:
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

/// The volume and file index of a directory (its target when it is a link), or false.
bool directory_identity(const std::string &name, uint64_t &device, uint64_t &inode) {
    // Access 0 asks for metadata only, and full sharing lets other users of the directory go on.
    // CreateFileA opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE file =
        CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        device = info.dwVolumeSerialNumber;
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    return known;
}

// A denied or overlong name gives error, so only ENOENT lets a caller treat the name as absent.
fs_result failure(int error) {
    return error == ENOENT ? fs_result::not_found : fs_result::error;
}

class win32_file_system final : public file_system {
  public:
    fs_result attributes(const std::string &name, file_attributes &out) override;
    fs_result readable_file(const std::string &name, int &error) override;
    fs_result list_directory(const std::string &name, std::vector<directory_entry> &out) override;
    std::FILE *open(const std::string &name, const char *mode) override {
        return std::fopen(name.c_str(), mode);
    }
};

fs_result win32_file_system::attributes(const std::string &name, file_attributes &out) {
    // The reset means that a reused structure carries nothing over from an earlier name.
    out = file_attributes{};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) {
        out.error = errno_of(GetLastError());
        return failure(out.error);
    }
    out.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // No link count here (0 keeps the leaf shortcut, which relies on it, out of the way);
    // a directory's identity tells a junction back to it.
    out.link_count = 0;
    if (out.is_directory) {
        // The result is not checked: without an identity, device and inode keep their defaults and
        // the query still succeeds.
        directory_identity(name, out.device, out.inode);
    } else {
        // High half 1 and low half 5 give 4294967301 bytes.
        out.size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    }
    return fs_result::ok;
}

fs_result win32_file_system::readable_file(const std::string &name, int &error) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = errno_of(GetLastError());
        return failure(error);
    }
    // A directory exists but cannot be read as a file: the result is not_found, and EISDIR tells
    // it from a missing name.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = EISDIR;
        return fs_result::not_found;
    }
    error = 0;
    return fs_result::ok;
}

fs_result win32_file_system::list_directory(const std::string &name,
                                            std::vector<directory_entry> &out) {
    out.clear();
    // An empty name gets no separator, so its pattern "*.*" lists the current directory.
    std::string pattern = name;
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') {
        pattern += '/';
    }
    pattern += "*.*";
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty directory (FILE_NOT_FOUND) lists nothing; a missing one is not found.
        return error == ERROR_FILE_NOT_FOUND ? fs_result::ok : failure(errno_of(error));
    }
    do {
        const char *entry_name = found.cFileName;
        // Skips "." and ".." but keeps names such as ".git" or "...". The continue still runs the
        // loop condition, which fetches the next entry.
        if (entry_name[0] == '.' &&
            (entry_name[1] == '\0' || (entry_name[1] == '.' && entry_name[2] == '\0'))) {
            continue;
        }
        directory_entry &entry = out.emplace_back();
        entry.name = entry_name;
        entry.type_known = true;
        entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (entry.is_link && entry.is_directory) {
            std::string path = pattern.substr(0, pattern.size() - 3) + entry.name;
            directory_identity(path, entry.device, entry.inode);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return fs_result::ok;
}

}  // namespace

file_system &system_file_system() {
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // callers.
    static win32_file_system real;
    return real;
}

}  // namespace trove::platform
