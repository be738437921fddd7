// The stream family through which every retrieval runs: each stream connects, logs in,
// requests and checks the answer while it is created, and afterwards only delivers bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "trove/url.h"

namespace trove {

class url_stream {
  public:
    /// Parses url and takes the caller's settings; the proxy is kept for
    /// URL_METHOD_PROXY only.
    url_stream(std::string_view url, const trv_credentials *module, int32_t method,
               const char *proxy_host, int32_t proxy_port);
    virtual ~url_stream() = default;
    url_stream(const url_stream &) = delete;
    url_stream &operator=(const url_stream &) = delete;

    virtual bool is_open() const { return false; }
    /// Up to size bytes into buffer: their number, 0 at the end of the data, negative on an
    /// error (the data did not arrive whole).
    virtual int32_t read(char * /*buffer*/, int32_t /*size*/) { return 0; }

    int32_t length = 0;  ///< announced size in bytes; 0 when unknown
    std::string url;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    int32_t port = 0;
    std::optional<std::string> path;
    const trv_credentials *module = nullptr;
    int32_t method = URL_METHOD_NONE;
    std::optional<std::string> password;
    std::optional<std::string> user;
    std::optional<std::string> proxy_password;
    std::optional<std::string> proxy_user;
    std::optional<std::string> proxy_host;
    int32_t proxy_port = 0;
};

/// (Re)fills length, url, scheme, host, port and path from a name.
void parse_url(url_stream &stream, std::string_view url);

/// An open stream for url by method, or null (method URL_METHOD_NONE, an unknown method for
/// an http:// or ftp:// name, or a stream that did not open).
std::unique_ptr<url_stream> open_url_stream(std::string_view url, const trv_credentials *module,
                                            int32_t method, const char *proxy_host,
                                            int32_t proxy_port);

/// The name with the password of any user information before '@' masked, for messages.
std::string url_for_display(std::string_view url);

}  // namespace trove
