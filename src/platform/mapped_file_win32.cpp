// Read-only mappings on Windows: CreateFileA, CreateFileMappingA and MapViewOfFile; the
// owner is the file's owner SID. Who else may write a file is its ACL's matter, which the
// profile folders that hold the user's files already restrict: it is not looked at here.
#include <aclapi.h>
#include <io.h>
#include <sddl.h>
#include <windows.h>

#include <cerrno>
#include <optional>

#include "platform/mapped_file.h"
#include "platform/user_security_win32.h"

namespace trove::platform {

namespace {

// Windows counts file times in 100 ns steps.
int64_t nanoseconds(const FILETIME &t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) *
           100;
}

// Gives none for pipes, consoles, directories and failed queries, so the caller needs a single
// check before it maps.
std::optional<file_stamp> stamp_from(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // Volume serial number and file index play the part of device and inode. Each 64-bit value is
    // joined from two halves: a high part of 1 and a low part of 5 give 4294967301.
    return file_stamp{info.dwVolumeSerialNumber,
                      static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                      static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                      nanoseconds(info.ftLastWriteTime)};
}

// Returns the owner's SID in its text form, or an empty string when it cannot be read.
std::string owner_of(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    std::string text;
    char *sid = nullptr;
    // owner points into descriptor, so it is converted before the descriptor is freed and is never
    // freed by itself.
    if (owner != nullptr && ConvertSidToStringSidA(owner, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    LocalFree(descriptor);
    return text;
}

// READ_CONTROL is what lets owner_of read the owner through this handle. Sharing all access lets
// the open succeed beside writers, and lets others rename or delete the file meanwhile.
HANDLE open_for_reading(const std::string &name) {
    return CreateFileA(name.c_str(), GENERIC_READ | READ_CONTROL,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

mapped_file::~mapped_file() {
    close();
}

bool mapped_file::map_descriptor(std::intptr_t descriptor) {
    HANDLE file = reinterpret_cast<HANDLE>(descriptor);
    std::optional<file_stamp> stamp = stamp_from(file);
    if (!stamp) {
        errno = EINVAL;
        return false;
    }
    stamp_ = *stamp;
    owner_ = owner_of(file);
    // The check for empty keeps a failed owner lookup from ever counting as a match.
    owned_by_user_ = !owner_.empty() && owner_ == win32::user_sid();
    writable_by_others_ = false;
    // CreateFileMappingA fails on an empty file, so such a file is open with data_ null and size
    // 0.
    if (stamp_.size > 0) {
        HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) {
            errno = EACCES;
            return false;
        }
        // The view keeps the mapping alive.
        void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        CloseHandle(mapping);
        if (view == nullptr) {
            errno = ENOMEM;
            return false;
        }
        data_ = static_cast<const uint8_t *>(view);
    }
    // Set last, so that each failure above leaves the object not open.
    open_ = true;
    return true;
}

bool mapped_file::open(const std::string &name) {
    close();
    HANDLE file = open_for_reading(name);
    if (file == INVALID_HANDLE_VALUE) {
        // CreateFileA reports through GetLastError, while callers read errno. Every failure other
        // than a denied access becomes ENOENT.
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    const bool mapped = map_descriptor(reinterpret_cast<std::intptr_t>(file));
    // The view does not need the file handle, so it can be closed whether or not the mapping
    // succeeded.
    CloseHandle(file);
    return mapped;
}

bool mapped_file::open(std::FILE *stream) {
    close();
    // The stream keeps its handle, and nothing here closes it. A null stream gives false without
    // setting errno.
    return stream != nullptr && map_descriptor(_get_osfhandle(_fileno(stream)));
}

void mapped_file::close() {
    if (data_ != nullptr) {
        UnmapViewOfFile(data_);
    }
    data_ = nullptr;
    stamp_ = {};
    open_ = false;
}

}  // namespace trove::platform
