// The two download entry points that other programs call, and the copy loop behind them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "trove/url.h"
#include "url/url_stream.h"

namespace trove {

/// A file being written through a large buffer, so that the reads of 8192 bytes (the unit of
/// the progress reports) do not each cost a system call to write.
class output_file {
  public:
    explicit output_file(std::FILE *file);
    ~output_file() { close(); }
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;
    std::FILE *get() const { return file_; }
    /// Closes the file; false when not everything could be written.
    bool close();

  private:
    std::FILE *file_;
    std::vector<char> buffer_;
};

/// Copies a stream's bytes into out in reads of 8192 bytes, reporting progress; false when
/// the data did not arrive whole or could not be written.
bool copy_stream(url_stream &stream, std::FILE *out, url_progress_fn progress);

int32_t get_url_to_file(const char *url, const char *local_file, url_log_fn log,
                        url_progress_fn progress, const trv_credentials *module, int32_t method,
                        const char *proxy_host, int32_t proxy_port);
char *get_url_to_string(const char *url, url_log_fn log, url_progress_fn progress,
                        const trv_credentials *module, int32_t method, const char *proxy_host,
                        int32_t proxy_port);

}  // namespace trove
