// Small servers on 127.0.0.1 that play a fixed part, one handler per connection, and keep
// every byte they received so that tests can compare requests exactly.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sockets.h"
#include "url/url_stream.h"

namespace url_test {

/// One accepted connection as a handler sees it. Every wait is bounded (10 s).
class peer {
  public:
    peer(test_support::socket_id fd, std::string &record, std::mutex &lock)
        : fd_(fd), record_(record), lock_(lock) {}
    /// The bytes up to and including the blank line that ends a request head.
    std::string read_head();
    /// One line with its line end, or what came before the end of the data.
    std::string read_line();
    /// Waits until the client closes its side (or the wait runs out).
    void wait_for_close();
    void send(const std::string &bytes);
    test_support::socket_id fd() const { return fd_; }

  private:
    bool receive_more();
    /// The bytes up to and including end, or all that came before the end of the data.
    std::string read_through(std::string_view end);
    test_support::socket_id fd_;
    std::string pending_;
    std::string &record_;
    std::mutex &lock_;
};

/// A listening socket on 127.0.0.1 with a free port.
class listener {
  public:
    listener();
    ~listener();
    listener(const listener &) = delete;
    listener &operator=(const listener &) = delete;
    int port() const { return port_; }
    /// The next connection, or no_socket after 10 s.
    test_support::socket_id accept_one();

  private:
    test_support::socket_id fd_ = test_support::no_socket;
    int port_ = 0;
};

class scripted_server {
  public:
    using handler = std::function<void(peer &)>;
    /// Serves the handlers in order, one per connection, then stops accepting.
    explicit scripted_server(std::vector<handler> handlers);
    ~scripted_server();
    scripted_server(const scripted_server &) = delete;
    scripted_server &operator=(const scripted_server &) = delete;
    int port() const { return listener_.port(); }
    std::string url(const std::string &path) const;
    /// Waits for the handlers to finish; the bytes received on connection i.
    std::string received(size_t i);
    size_t connections();

  private:
    void run();
    listener listener_;
    std::vector<handler> handlers_;
    std::vector<std::string> records_;
    std::mutex lock_;
    std::thread thread_;
    bool joined_ = false;
};

/// A handler that answers any request with the given bytes and closes.
scripted_server::handler answer(std::string response);

/// Responses that no client may take for a download: a head cut before its blank line, and
/// status lines whose code is no final success (or no code at all).
const std::vector<std::string> &unsound_http_answers();

/// n bytes of a repeating, position-dependent pattern.
std::string pattern(size_t n);

/// Everything the stream gives, read block_size bytes at a time; "<error>" follows what came
/// before a failed read.
std::string read_all(trove::url_stream &stream, size_t block_size);

}  // namespace url_test
