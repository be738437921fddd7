// The system's Internet library fetching http:// and ftp:// names with the system's proxy
// settings: WinINet on Windows (wininet_stream_win32.cpp), libcurl loaded at run time on
// POSIX (curl_stream_posix.cpp, with http_proxy, ftp_proxy and no_proxy).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "url/url_stream.h"

namespace trove {

class wininet_stream : public url_stream {
  public:
    wininet_stream(std::string_view url, const trv_credentials *module, int32_t method,
                   const char *proxy_host, int32_t proxy_port);
    ~wininet_stream() override;
    bool is_open() const override { return handle_ != nullptr; }
    int32_t read(char *buffer, int32_t size) override;

    /// Receives body bytes from the library.
    void accept(const char *data, size_t size);
    /// Receives a header line or an FTP server reply from the library.
    void accept_header(const char *data, size_t size);

  private:
    bool request();
    bool request(void *session);
    bool send(void *session, bool again);
    int32_t read_body(char *buffer, int32_t size);
    void start();
    void pump();
    void wait_for_answer();
    void set_credentials();
    void report_failure();
    void drain_response();
    void drop();
    void take_length();

    void *handle_ = nullptr;
    void *multi_ = nullptr;
    std::vector<char> pending_;
    size_t offset_ = 0;
    bool done_ = false;
    int result_ = 0;
    std::string last_response_;
    bool head_complete_ = false;  ///< the blank line that ends the last HTTP head has come
    std::chrono::steady_clock::time_point last_byte_;  ///< when the library last handed data
    int64_t delivered_ = 0;                            ///< body bytes handed out so far
    /// Win32: the thread that makes this stream's calls of the library, one after another.
    std::shared_ptr<void> worker_;
};

/// The library file loaded for the stream ("libcurl.so.4"); tests name a missing one.
void set_internet_library_name(std::string name);
/// Whether this process has loaded the system's Internet library.
bool internet_library_loaded();

}  // namespace trove
