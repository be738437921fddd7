// A local file read through the stream family: names without a URL scheme.
#pragma once

#include <cstdio>

#include "url/url_stream.h"

namespace trove {

class file_stream : public url_stream {
  public:
    file_stream(std::string_view url, const trv_credentials *module, int32_t method,
                const char *proxy_host, int32_t proxy_port);
    ~file_stream() override;
    bool is_open() const override { return file_ != nullptr; }
    int32_t read(char *buffer, int32_t size) override;
    /// The file being read; null when the stream is not open.
    std::FILE *file() const { return file_; }

  private:
    std::FILE *file_ = nullptr;
};

}  // namespace trove
