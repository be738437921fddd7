// One HTTP/1.0 GET over a connection of its own, to the server or through a proxy.
#pragma once

#include <memory>
#include <optional>

#include "url/tcp_connection.h"
#include "url/url_stream.h"

namespace trove {

/// Redirections followed before a stream gives up.
constexpr int max_redirections = 20;
/// Credential questions asked for one stream: a provider that keeps confirming credentials
/// the server refuses would otherwise keep the stream asking forever.
constexpr int max_credential_requests = 20;

class http_stream : public url_stream {
  public:
    http_stream(std::string_view url, const trv_credentials *module, int32_t method,
                const char *proxy_host, int32_t proxy_port);
    bool is_open() const override { return connection_ != nullptr; }
    int32_t read(char *buffer, int32_t size) override;

  private:
    enum class outcome { open, again, redirected, failed };
    outcome attempt();
    void send_request();
    outcome follow_redirection();
    outcome ask_again(int kind);
    outcome read_success_headers();
    void redirect_to(std::string_view location);

    std::unique_ptr<tcp_connection> connection_;
    int64_t delivered_ = 0;
    std::optional<int64_t> body_size_;  ///< the announced Content-Length, when it is a count
    int questions_ = 0;
};

/// The code of an HTTP status line, or 0 when the line holds no three-digit code of 100 to 599.
int parse_http_status(const std::string &line);
/// The announced Content-Length of a header line, or 0 when it does not fit 32 bits.
int32_t content_length_of(const std::string &line);

}  // namespace trove
