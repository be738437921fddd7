/*
 * Creates the file with mkostemp, which picks an unused name and opens it in one step with
 * owner-only access, then wraps the descriptor in a stdio stream.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace trove::platform {

namespace {

bool is_directory(const char *name) {
    struct stat info;
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string temporary_directory() {
    // TMP wins over TMPDIR; an unset, empty or non-directory value falls through to the next.
    for (const char *variable : {"TMP", "TMPDIR"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0' && is_directory(value)) {
            return value;
        }
    }
    return "/tmp";
}

}  // namespace

std::optional<temporary_file> create_temporary_file(const char *prefix) {
    std::string pattern = temporary_directory();
    if (pattern.back() != '/') {
        pattern += '/';
    }
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp overwrites the six X characters in place, so it needs a writable, terminated
    // buffer.
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::FILE *stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        // Without a stream the caller gets no name either, so the file is removed here.
        close(fd);
        unlink(name.data());
        return std::nullopt;
    }
    return temporary_file{name.data(), stream};
}

}  // namespace trove::platform
