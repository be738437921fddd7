// Temporary files on Windows: a random name created with CREATE_NEW (so an existing file is
// never opened) and a descriptor that grants the user alone access.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/temp_file.h"
#include "platform/user_security_win32.h"

namespace trove::platform {

namespace {

bool is_directory(const std::string &name) {
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out first.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string temporary_directory() {
    const char *value = std::getenv("TMP");
    if (value != nullptr && *value != '\0' && is_directory(value)) {
        return value;
    }
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; both
    // cases fall back to the current directory.
    return length != 0 && length < sizeof buffer ? std::string(buffer, length) : ".";
}

std::string unique_part(std::mt19937_64 &random) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string part;
    for (int i = 0; i < 10; ++i) {
        part += digits[random() % 36];
    }
    return part;
}

}  // namespace

std::optional<temporary_file> create_temporary_file(const char *prefix) {
    std::string directory = temporary_directory();
    if (directory.back() != '/' && directory.back() != '\\') {
        directory += '\\';
    }
    std::random_device seed;
    // Two draws fill the upper and lower 32 bits of the seed, and the process id is mixed into the
    // lower ones.
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = directory + prefix + unique_part(random);
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, win32::user_only_attributes(),
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a name already taken is worth another try; any other error, such as a missing
            // directory, would come back for each name.
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return std::nullopt;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
        std::FILE *stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (stream == nullptr) {
            // Ownership moves from the handle to the descriptor once _open_osfhandle succeeds, so
            // just the current owner is closed; closing both would close the handle twice.
            if (fd < 0) {
                CloseHandle(file);
            } else {
                _close(fd);
            }
            // Must follow the close: the file was opened with no sharing, so deleting it while
            // open would fail.
            DeleteFileA(name.c_str());
            return std::nullopt;
        }
        return temporary_file{name, stream};
    }
    return std::nullopt;
}

}  // namespace trove::platform
