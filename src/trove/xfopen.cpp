#include "trove/xfopen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "trove/messages.h"
#include "trove/traced_open.h"

namespace trove {

namespace {

// A first read when the size of the stream is unknown; the buffer doubles as lines need.
constexpr std::size_t default_block = 65536;
// Above this a file is read in pieces of this size rather than at once.
constexpr std::size_t largest_block = std::size_t{64} << 20;

std::size_t first_block(std::FILE *file) {
    struct stat st {};
    const int fd = fileno(file);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        return default_block;
    }
    // One byte more than the file, so that the first read already meets its end.
    return std::min(static_cast<std::size_t>(st.st_size) + 1, largest_block);
}

[[noreturn]] void file_failure(const char *filename, bool opening = false) {
    const int error = errno;
    std::string text = opening ? trv_open_failure_text(error) : std::strerror(error);
    std::fprintf(stderr, "%s: %s: %s\n", trv_invocation_name.c_str(),
                 trv_name_for_message(filename).c_str(), text.c_str());
    if (trv_fatal_hook != nullptr)
        trv_fatal_hook();
    std::exit(1);
}

}  // namespace

line_reader::line_reader(std::FILE *file, std::size_t block)
    : file_(file), capacity_(block != 0 ? block : first_block(file)) {
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void line_reader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t wanted = capacity_ - end_;
    const std::size_t got = std::fread(buffer_.get() + end_, 1, wanted, file_);
    end_ += got;
    // A short read is the end of the stream, or an error, after which nothing more comes.
    at_end_ = got < wanted;
}

std::optional<std::string_view> line_reader::next() {
    for (;;) {
        const char *line = buffer_.get() + begin_;
        const std::size_t length = end_ - begin_;
        const char *from = line + scanned_;
        const std::size_t rest = length - scanned_;
        const char *lf = static_cast<const char *>(std::memchr(from, '\n', rest));
        // A carriage return counts only before the first line feed.
        const std::size_t before_lf = lf != nullptr ? static_cast<std::size_t>(lf - from) : rest;
        const char *cr = static_cast<const char *>(std::memchr(from, '\r', before_lf));
        const char *stop = cr != nullptr ? cr : lf;
        const char *end = line + length;
        if (stop == nullptr || (stop == cr && stop + 1 == end && !at_end_)) {
            if (!at_end_) {
                // Whether a carriage return at the end is followed by a line feed is seen
                // in the next block.
                scanned_ = stop != nullptr ? static_cast<std::size_t>(stop - line) : length;
                fill();
                continue;
            }
            if (length == 0) {
                return std::nullopt;
            }
            begin_ = end_;
            scanned_ = 0;
            return std::string_view(line, length);
        }
        const std::size_t skip = stop == cr && stop + 1 < end && stop[1] == '\n' ? 2 : 1;
        begin_ += static_cast<std::size_t>(stop - line) + skip;
        scanned_ = 0;
        return std::string_view(line, static_cast<std::size_t>(stop - line));
    }
}

std::FILE *xfopen(const char *filename, const char *mode) {
    if (!(filename && mode)) {
        trv_assertion_failed("xfopen", "filename && mode");
    }
    std::FILE *f = trv_traced_fopen(filename, mode);
    if (f == nullptr) {
        file_failure(filename, true);
    }
    return f;
}

void xfclose(std::FILE *f, const char *filename) {
    if (!f) {
        trv_assertion_failed("xfopen", "f");
    }
    if (trv_traced_fclose(f) == EOF) {
        file_failure(filename);
    }
}

}  // namespace trove
