/*
 * Plays a server's part on a background thread: run accepts one connection per handler in order,
 * lets the handler read and send through a peer, then closes the socket. Bytes that arrive go both
 * into the peer's pending_ buffer, which the reads use up, and into the connection's record, which
 * stays whole. received joins the thread before it gives a record, so a test that makes fewer
 * connections than there are handlers waits out the accept timeout.
 */
#include "scripted_server_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace url_test {

namespace {

using namespace test_support;

constexpr int wait_ms = 10000;

}  // namespace

// A timeout, a close by the client and a socket error all give false, so the loops built on this
// end in each case.
bool peer::receive_more() {
    if (!readable_within(fd_, wait_ms)) {
        return false;
    }
    char chunk[4096];
    const long count = receive_some(fd_, chunk, sizeof chunk);
    if (count <= 0) {
        return false;
    }
    pending_.append(chunk, static_cast<size_t>(count));
    std::lock_guard<std::mutex> guard(lock_);
    record_.append(chunk, static_cast<size_t>(count));
    return true;
}

std::string peer::read_through(std::string_view end) {
    size_t at;
    while ((at = pending_.find(end)) == std::string::npos && receive_more()) {
    }
    // Without a match everything pending is handed out. With "ab\ncd" pending and "\n" as end, at
    // goes from 2 to 3, which returns "ab\n" and leaves "cd" for the next read.
    at = at == std::string::npos ? pending_.size() : at + end.size();
    std::string text = pending_.substr(0, at);
    pending_.erase(0, at);
    return text;
}

std::string peer::read_head() {
    return read_through("\r\n\r\n");
}

std::string peer::read_line() {
    return read_through("\n");
}

void peer::wait_for_close() {
    while (receive_more()) {
    }
}

void peer::send(const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const long count = send_some(fd_, bytes.data() + sent, bytes.size() - sent);
        if (count <= 0) {
            return;
        }
        sent += static_cast<size_t>(count);
    }
}

listener::listener() {
    fd_ = listen_on_loopback(port_);
}

listener::~listener() {
    close_socket(fd_);
}

socket_id listener::accept_one() {
    return accept_within(fd_, wait_ms);
}

scripted_server::scripted_server(std::vector<handler> handlers)
    : handlers_(std::move(handlers)), records_(handlers_.size()) {
    // Started in the body, when all members exist and records_ has its final size; the peers hold
    // references into it.
    thread_ = std::thread([this] { run(); });
}

scripted_server::~scripted_server() {
    if (!joined_) {
        thread_.join();
    }
}

void scripted_server::run() {
    for (size_t i = 0; i < handlers_.size(); ++i) {
        const socket_id fd = listener_.accept_one();
        if (fd == no_socket) {
            // No connection came in time, so the remaining handlers do not run and their records
            // stay empty.
            return;
        }
        peer connection(fd, records_[i], lock_);
        handlers_[i](connection);
        shut_and_close(fd);
    }
}

std::string scripted_server::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::string scripted_server::received(size_t i) {
    // A thread can be joined only once, and the destructor relies on the same flag.
    if (!joined_) {
        thread_.join();
        joined_ = true;
    }
    return i < records_.size() ? records_[i] : std::string();
}

size_t scripted_server::connections() {
    received(0);
    size_t count = 0;
    for (const auto &record : records_) {
        // A connection that brought no bytes is not counted.
        count += record.empty() ? 0 : 1;
    }
    return count;
}

scripted_server::handler answer(std::string response) {
    return [response](peer &p) {
        p.read_head();
        p.send(response);
    };
}

const std::vector<std::string> &unsound_http_answers() {
    static const std::vector<std::string> answers = {
        "HTTP/1.0 200 OK\r\nX-A: b\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n",
        "HTTP/1.0 200 OK\r\n",
        "HTTP/1.0 4294967496 OK\r\n\r\nbody",
        "HTTP/1.0 -1 OK\r\n\r\nbody",
        "HTTP/1.0 100 Continue\r\n\r\nbody",
        "HTTP/1.0 199 Odd\r\n\r\nbody",
        "HTTP/1.0 2000 OK\r\n\r\nbody",
        "HTTP/1.0 20 OK\r\n\r\nbody",
        "HTTP/1.0 0x0C8 OK\r\n\r\nbody",
        "HTTP/1.0 600 Beyond\r\n\r\nbody",
    };
    return answers;
}

std::string pattern(size_t n) {
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // The i / 26 term moves the sequence on by one letter every 26 bytes: byte 0 is 'a', but
        // byte 26 gives (182 + 1) % 26 = 1, which is 'b'.
        text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    }
    return text;
}

std::string read_all(trove::url_stream &stream, size_t block_size) {
    std::string data;
    std::vector<char> block(block_size);
    int32_t count;
    while ((count = stream.read(block.data(), static_cast<int32_t>(block.size()))) > 0) {
        data.append(block.data(), static_cast<size_t>(count));
    }
    return count < 0 ? data + "<error>" : data;
}

}  // namespace url_test
