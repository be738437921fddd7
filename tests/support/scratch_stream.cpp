// Scratch streams: std::tmpfile on POSIX, a delete-on-close file of this process on Win32.
#include "scratch_stream.h"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <string>
#endif

namespace test_support {

#ifdef _WIN32

std::FILE *scratch_stream() {
    // The count goes on across calls, so streams of one process get different names, while the
    // process number in the prefix keeps processes apart.
    static unsigned made = 0;
    char dir[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof dir, dir);
    // When the buffer is too small, the call returns the size it needs and not a length written,
    // so dir can't be used then.
    if (length == 0 || length > MAX_PATH) {
        return nullptr;
    }
    const std::string prefix =
        std::string(dir, length) + "trove-test-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + std::to_string(++made);
        // CREATE_NEW refuses a name that exists instead of opening another's file, and the flags
        // have the system delete the file with its last handle.
        HANDLE file =
            CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;  // left by an earlier process of the same number
            }
            return nullptr;
        }
        // From here the descriptor owns the handle: a later failure closes only fd, which closes
        // the handle too.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            CloseHandle(file);
            return nullptr;
        }
        std::FILE *stream = _fdopen(fd, "w+b");
        if (stream == nullptr) {
            _close(fd);
        }
        return stream;
    }
    return nullptr;
}

#else

std::FILE *scratch_stream() {
    return std::tmpfile();
}

#endif

std::FILE *stream_holding(const std::string &text) {
    std::FILE *f = scratch_stream();
    if (f == nullptr) {
        std::perror("test: no scratch file");
        std::abort();
    }
    std::fwrite(text.data(), 1, text.size(), f);
    // Besides going to the start, this is the repositioning that C requires between writing and
    // reading one stream.
    std::rewind(f);
    return f;
}

}  // namespace test_support
