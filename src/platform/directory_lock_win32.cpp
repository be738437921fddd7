// The directory lock on Windows: a directory cannot be locked as a file can, so the lock is a
// named mutex named by a hash of the directory's full path in one case of letters (names
// compare without regard to case there). The system gives an abandoned mutex to the next
// waiter.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/directory_lock.h"

namespace trove::platform {

namespace {

HANDLE held = nullptr;  // never closed at exit: the lock must outlast every exit handler

// A mutex name holds no backslash and at most MAX_PATH characters: the path goes in hashed.
std::string mutex_name(const std::string &dir) {
    char full[MAX_PATH * 4];
    DWORD length = GetFullPathNameA(dir.c_str(), sizeof full, full, nullptr);
    std::string path = length > 0 && length < sizeof full ? std::string(full, length) : dir;
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();                      // a trailing separator names the same directory
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c == '\\' ? '/' : c);
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        hash = (hash ^ byte) * 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\metrix-tree-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

bool lock_directory(const std::string &dir) {
    if (held != nullptr)
        return true;
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOENT;
        return false;
    }
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutex_name(dir).c_str());
    if (mutex == nullptr) {
        errno = EACCES;
        return false;
    }
    DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        errno = EAGAIN;
        return false;
    }
    // A run that made the directory and failed removes it again: it must still be there.
    attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        errno = ENOENT;
        return false;
    }
    held = mutex;
    return true;
}

void unlock_directory() {
    if (held == nullptr)
        return;
    ReleaseMutex(held);
    CloseHandle(held);
    held = nullptr;
}

}  // namespace trove::platform
