/*
 * Saves a URL's data to a file or returns it as a C string, reporting progress on the way. Both
 * entry points open a stream and read it until it returns 0 for a complete end or a negative count
 * for a failure, and partial data is never handed over as a result. The file variant writes to a
 * replacement and installs it last; the string variant collects everything in memory before it
 * allocates the result.
 */
#include "url/download.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/output_file.h"
#include "url/file_stream.h"

namespace trove {

namespace {

/// A running count as the 32-bit progress report carries it.
int32_t clamped(int64_t count) {
    // A count of 3000000000 is reported as 2147483647 instead of wrapping to a negative number.
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}  // namespace

// The 1 MiB buffer is lent to the stdio stream, so it must outlive it: the destructor closes the
// file before the members are destroyed. setvbuf has to come before any other operation on the
// stream.
output_file::output_file(std::FILE *file) : file_(file), buffer_(1 << 20) {
    if (file_ != nullptr) {
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    }
}

bool output_file::close() {
    if (file_ == nullptr) {
        return true;
    }
    // Closing flushes what is still buffered, so a full disk may show up only here. A second call
    // finds file_ null and returns true, so the first result is the one to keep.
    bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    return written;
}

bool copy_stream(url_stream &stream, std::FILE *out, url_progress_fn progress) {
    // The report of 0 shows the total before the first read, which may block.
    if (progress != nullptr) {
        progress(0, stream.length);
    }
    std::vector<char> buffer(8192);
    int64_t total = 0;
    for (;;) {
        int32_t count = stream.read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(count), out) !=
            static_cast<size_t>(count)) {
            return false;
        }
        total += count;
        if (progress != nullptr) {
            progress(clamped(total), stream.length);
        }
    }
}

namespace {

/// The file a stream reads from, when it is a local file.
std::optional<platform::file_identity> source_identity(url_stream &stream) {
    auto *file = dynamic_cast<file_stream *>(&stream);
    return file != nullptr ? platform::regular_file_identity(file->file()) : std::nullopt;
}

/// Writes the stream into a temporary beside local_file and puts it in place only when the
/// data came whole, so a failed download leaves the file as it was; 1 on failure.
int32_t write_replacement(url_stream &stream, const char *local_file, url_log_fn log,
                          url_progress_fn progress) {
    auto source = source_identity(stream);
    // The test of source itself matters: two empty identities compare equal, and a network stream
    // has none, so without it a download to a target that has none either would be refused.
    if (source && source == platform::regular_file_identity(local_file)) {
        if (log != nullptr) {
            log("Error: can't write %s: it is the file being read\n", local_file);
        }
        return 1;
    }
    // Cleared so that a failure which sets no errno is not explained by an older error.
    errno = 0;
    auto replacement = platform::open_replacement(local_file);
    if (!replacement) {
        if (log != nullptr) {
            log("Error: can't open %s %s\n", local_file,
                errno != 0 ? std::strerror(errno) : "(unknown error)");
        }
        return 1;
    }
    output_file out(replacement->stream);
    bool whole = copy_stream(stream, out.get(), progress);
    // close() stands first so that it runs even after a failed copy, and the data is flushed
    // before the replacement is installed.
    whole = out.close() && whole;
    if (whole && platform::install_replacement(*replacement)) {
        return 0;
    }
    platform::discard_replacement(*replacement);
    // Unlike the returns of 1 above, this one has logged nothing, so the negative value makes
    // get_url_to_file log its general message and return 1 itself.
    return -1;
}

}  // namespace

int32_t get_url_to_file(const char *url, const char *local_file, url_log_fn log,
                        url_progress_fn progress, const trv_credentials *module, int32_t method,
                        const char *proxy_host, int32_t proxy_port) {
    if (log != nullptr) {
        log("get_url_to_file %s %s\n", url_for_display(url).c_str(), local_file);
    }
    auto stream = open_url_stream(url, module, method, proxy_host, proxy_port);
    if (stream != nullptr) {
        int32_t status = write_replacement(*stream, local_file, log, progress);
        if (status >= 0) {
            return status;
        }
    }
    if (log != nullptr) {
        log("get_url_to_file failed!\n");
    }
    return 1;
}

namespace {

/// Every byte of the stream in blocks of 2000, with progress counted from 1 (the NUL);
/// false when the data did not arrive whole.
bool read_all(url_stream &stream, std::vector<char> &data, url_progress_fn progress) {
    // With full blocks, a stream of 5000 bytes is reported as 2001, 4001 and 5001.
    int64_t count = 1;
    char block[2000];
    for (;;) {
        int32_t got = stream.read(block, sizeof block);
        if (got <= 0) {
            return got == 0;
        }
        data.insert(data.end(), block, block + got);
        count += got;
        if (progress != nullptr) {
            progress(clamped(count), stream.length);
        }
    }
}

}  // namespace

// The result comes from malloc and belongs to the caller, who releases it with free. Data that
// contains NUL bytes is copied whole, but its length is not returned. Null means failure.
char *get_url_to_string(const char *url, url_log_fn log, url_progress_fn progress,
                        const trv_credentials *module, int32_t method, const char *proxy_host,
                        int32_t proxy_port) {
    if (log != nullptr) {
        log("get_url_to_string %s\n", url_for_display(url).c_str());
    }
    auto stream = open_url_stream(url, module, method, proxy_host, proxy_port);
    std::vector<char> data;
    if (stream != nullptr) {
        if (progress != nullptr) {
            progress(0, stream->length);
        }
        bool whole = read_all(*stream, data, progress);
        // Closes the source before the result is allocated; the data no longer depends on it.
        stream.reset();
        if (whole) {
            char *text = static_cast<char *>(std::malloc(data.size() + 1));
            if (text != nullptr) {
                std::memcpy(text, data.data(), data.size());
                text[data.size()] = '\0';
                return text;
            }
        }
    }
    if (log != nullptr) {
        log("get_url_to_string failed!\n");
    }
    return nullptr;
}

}  // namespace trove
