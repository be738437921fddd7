#include "url/ftp_stream.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace trove {

namespace {

struct control_connection {
    std::unique_ptr<tcp_connection> connection;
    std::string host;
    int32_t port = 0;
    /// A transfer was started whose completion reply nobody has read yet.
    bool completion_pending = false;
};

control_connection ftp_control;
std::string last_reply;
std::string anonymous_password = "anonuser@";

bool is_cached(const std::string &host, int32_t port) {
    return ftp_control.connection != nullptr && ftp_control.host == host &&
           ftp_control.port == port;
}

}  // namespace

int ftp_reply_code(tcp_connection &connection) {
    for (;;) {
        auto line = tcp_read_line(connection);
        if (!line) {
            return 0;
        }
        last_reply = std::string(*line);
        if (line->size() >= 4 && std::isdigit(static_cast<unsigned char>((*line)[0])) &&
            (*line)[3] == ' ') {
            return std::atoi(last_reply.c_str());
        }
    }
}

void ftp_set_anonymous_password(std::string password) {
    anonymous_password = std::move(password);
}

void ftp_forget_control() {
    if (ftp_control.connection != nullptr) {
        tcp_send_format(*ftp_control.connection, "QUIT\r\n");
    }
    ftp_control = control_connection{};
}

const std::string &ftp_last_reply() {
    return last_reply;
}

ftp_stream::ftp_stream(std::string_view url, const trv_credentials *module, int32_t method,
                       const char *proxy_host, int32_t proxy_port)
    : url_stream(url, module, method, proxy_host, proxy_port) {
    if (port == 0) {
        port = 21;
    }
    // A name without a path names no file to retrieve.
    if (!path || !host) {
        return;
    }
    bool reused = is_cached(*host, port);
    if (!reused) {
        ftp_forget_control();
        if (!log_in()) {
            return;
        }
    }
    if (transfer() || !reused || !ftp_control.connection->ended) {
        return;
    }
    // The server closed the kept connection while it was idle: log in once more.
    ftp_forget_control();
    if (log_in()) {
        transfer();
    }
}

bool ftp_stream::transfer() {
    tcp_connection &control = *ftp_control.connection;
    if (ftp_control.completion_pending) {
        // The stream before this one ended early; its server's verdict (426, 226) comes first.
        ftp_control.completion_pending = false;
        ftp_reply_code(control);
    }
    if (open_data_connection(control) && !request_file(control)) {
        data_.reset();
    }
    return data_ != nullptr;
}

int32_t ftp_stream::read(char *buffer, int32_t size) {
    if (data_ == nullptr) {
        return 0;
    }
    int32_t count = tcp_read_bytes(*data_, buffer, size);
    if (count > 0 || finished_) {
        return count;
    }
    finished_ = true;
    if (data_->broken) {
        return -1;
    }
    return transfer_completed() ? 0 : -1;
}

bool ftp_stream::transfer_completed() {
    // The end of the data connection says nothing by itself: a server that gave up halfway
    // closes it too, and only its completion reply tells a whole file (226) from a cut one.
    if (ftp_control.connection == nullptr || !ftp_control.completion_pending) {
        return false;
    }
    ftp_control.completion_pending = false;
    int code = ftp_reply_code(*ftp_control.connection);
    return code >= 200 && code <= 299;
}

bool ftp_stream::log_in() {
    auto connection = tcp_open(*host, port);
    ftp_reply_code(*connection);
    tcp_send_format(*connection, "USER anonymous\r\n");
    int code = ftp_reply_code(*connection);
    if (code == 331) {
        tcp_send_format(*connection, "PASS %s\r\n", anonymous_password.c_str());
        code = ftp_reply_code(*connection);
    }
    if (code < 200 || code > 299) {
        return false;
    }
    ftp_control.connection = std::move(connection);
    ftp_control.host = *host;
    ftp_control.port = port;
    tcp_send_format(*ftp_control.connection, "TYPE I\r\n");
    ftp_reply_code(*ftp_control.connection);
    return true;
}

bool ftp_stream::open_data_connection(tcp_connection &control) {
    tcp_send_format(control, "PASV\r\n");
    int code;
    do {
        code = ftp_reply_code(control);
    } while (code == 226);
    size_t open = last_reply.find('(');
    if (code != 227 || open == std::string::npos) {
        return false;
    }
    int h[4], p1 = 0, p2 = 0;
    if (std::sscanf(last_reply.c_str() + open + 1, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3],
                    &p1, &p2) != 6) {
        return false;
    }
    // The data comes from the server we logged in to, whatever address the reply names:
    // obeying it would let the reply aim our connection at any host.
    auto peer = tcp_peer_address(control);
    if (!peer) {
        return false;
    }
    data_ = tcp_open(*peer, p1 * 256 + p2);
    if (!tcp_is_connected(*data_)) {
        data_.reset();
        return false;
    }
    return true;
}

bool ftp_stream::request_file(tcp_connection &control) {
    tcp_send_format(control, "RETR %s\r\n", path->c_str());
    if (ftp_reply_code(control) != 150) {
        return false;
    }
    ftp_control.completion_pending = true;
    return true;
}

}  // namespace trove
