// Anonymous FTP in passive mode; the control connection is kept for the next name on the
// same host and port.
#pragma once

#include <memory>
#include <string>

#include "url/tcp_connection.h"
#include "url/url_stream.h"

namespace trove {

class ftp_stream : public url_stream {
  public:
    ftp_stream(std::string_view url, const trv_credentials *module, int32_t method,
               const char *proxy_host, int32_t proxy_port);
    bool is_open() const override { return data_ != nullptr; }
    int32_t read(char *buffer, int32_t size) override;

  private:
    bool log_in();
    bool transfer();
    bool open_data_connection(tcp_connection &control);
    bool request_file(tcp_connection &control);
    bool transfer_completed();

    std::unique_ptr<tcp_connection> data_;
    bool finished_ = false;  ///< the end of the data has been reported
};

/// The code of the next final reply on a control connection, or 0 at the end of the data.
int ftp_reply_code(tcp_connection &connection);

/// The password sent for the anonymous login ("anonuser@" unless set).
void ftp_set_anonymous_password(std::string password);

/// Drops the cached control connection (QUIT first), as a new process starts without one.
void ftp_forget_control();

/// The text of the last reply line read by ftp_reply_code.
const std::string &ftp_last_reply();

}  // namespace trove
