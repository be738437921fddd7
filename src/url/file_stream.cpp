/*
 * Reads a local file with the same interface as the network streams. The constructor opens the
 * file and records its size; if it cannot, file_ stays null and read() returns 0.
 */
#include "url/file_stream.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace trove {

file_stream::file_stream(std::string_view url, const trv_credentials *module, int32_t method,
                         const char *proxy_host, int32_t proxy_port)
    : url_stream(url, module, method, proxy_host, proxy_port) {
    if (!path) {
        return;
    }
    file_ = std::fopen(path->c_str(), "rb");
    if (file_ == nullptr) {
        return;
    }
    // With an error code, file_size does not throw, and a file without a usable size still opens.
    std::error_code error;
    auto size = std::filesystem::file_size(*path, error);
    // A size beyond the 32-bit count is announced as unknown rather than wrapped.
    if (!error && size <= static_cast<uintmax_t>(INT32_MAX)) {
        length = static_cast<int32_t>(size);
    }
}

file_stream::~file_stream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

int32_t file_stream::read(char *buffer, int32_t size) {
    if (file_ == nullptr || size <= 0) {
        return 0;
    }
    // Bytes read before an error are returned first.
    size_t count = std::fread(buffer, 1, static_cast<size_t>(size), file_);
    if (count == 0 && std::ferror(file_)) {
        return -1;
    }
    return static_cast<int32_t>(count);
}

}  // namespace trove
