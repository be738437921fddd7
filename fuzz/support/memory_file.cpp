/*
 * Turns bytes held by the caller into what a reader takes: a stdio stream, a /proc path, or pieces
 * cut at NULs or newlines. The pieces point into the caller's bytes, while memory_file keeps its
 * own copy.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz {

std::FILE *memory_stream(std::string_view text) {
    // fmemopen refuses a buffer of no bytes.
    if (text.empty())
        return std::fopen("/dev/null", "r");
    return fmemopen(const_cast<char *>(text.data()), text.size(), "r");
}

memory_file::memory_file(std::string_view text) {
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0)
        std::abort();
    size_t written = 0;
    // write may take fewer bytes than asked, so each round resumes at the first unwritten one.
    while (written < text.size()) {
        ssize_t n = write(fd_, text.data() + written, text.size() - written);
        if (n <= 0)
            std::abort();
        written += static_cast<size_t>(n);
    }
    // The path leads through the open descriptor, so it works only while this object lives.
    name_ = "/proc/self/fd/" + std::to_string(fd_);
}

memory_file::~memory_file() {
    close(fd_);
}

std::vector<std::string_view> split_parts(std::string_view data, size_t count) {
    std::vector<std::string_view> parts;
    // Keeps one slot for the rest: with count 2, "a\0b\0c" gives "a" and "b\0c". Even empty data
    // yields one part.
    while (parts.size() + 1 < count) {
        size_t nul = data.find('\0');
        if (nul == std::string_view::npos)
            break;
        parts.push_back(data.substr(0, nul));
        data.remove_prefix(nul + 1);
    }
    parts.push_back(data);
    return parts;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // Without this stop, npos + 1 would wrap to 0 and the last line would repeat forever.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace fuzz
