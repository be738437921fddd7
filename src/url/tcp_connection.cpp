/*
 * Opens TCP connections and reads them by line or by byte count through one receive window. A
 * failed attempt in tcp_open yields a connection object without a socket, so callers ask
 * tcp_is_connected before they send. Both kinds of read take what the window holds before they
 * wait for the network, so header lines and the body after them can be read in turn from one
 * connection. All receiving goes through one helper, which records in the connection how the data
 * ended.
 */
#include "url/tcp_connection.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/socket.h"

namespace trove {

namespace {

std::optional<platform::ipv4_address> address_of(const std::string &host) {
    int parts[4];
    // Four dotted numbers are used as the address directly, without a name lookup; other text goes
    // to the resolver.
    if (std::sscanf(host.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) == 4) {
        platform::ipv4_address address;
        for (int i = 0; i < 4; ++i) {
            address[i] = static_cast<uint8_t>(parts[i] & 0xff);
        }
        return address;
    }
    return platform::resolve_ipv4(host);
}

/// One receive into buffer at fill; remembers the end so that no later call waits again.
long receive(tcp_connection &connection, char *destination, size_t size) {
    // Bytes already in the window stay readable after the end or a close, since only new receives
    // stop here.
    if (connection.ended || connection.sock < 0) {
        return 0;
    }
    long count =
        platform::socket_receive(connection.sock, destination, size, connection.timeout_ms);
    if (count <= 0) {
        connection.ended = true;
        // Zero is the peer's orderly close and a negative count an error or time-out;
        // http_stream::read needs the difference to tell a finished body from a broken one.
        connection.broken = count < 0;
    }
    return count;
}

// Moves the unread bytes to the front, so that the next line starts at index 0 and the rest of the
// window is free to receive. This overwrites the text of the line returned before.
void compact(tcp_connection &c) {
    if (c.consumed > 0 && c.consumed < c.fill) {
        std::memmove(c.buffer.data(), c.buffer.data() + c.consumed,
                     static_cast<size_t>(c.fill - c.consumed));
        c.fill -= c.consumed;
        c.consumed = 0;
    }
    if (c.fill == c.consumed) {
        c.fill = c.consumed = 0;
    }
}

/// Cuts the line ending at index i out of the window; returns its text.
std::string_view take_line(tcp_connection &c, int32_t i) {
    c.consumed = i + 1;
    int32_t end = i;
    while (end > 0 && (c.buffer[end - 1] == '\n' || c.buffer[end - 1] == '\r')) {
        --end;
    }
    c.buffer[end] = '\0';
    return std::string_view(c.buffer.data(), static_cast<size_t>(end));
}

/// The next line or piece of one; complete tells whether a line feed ended it.
std::optional<std::string_view> read_piece(tcp_connection &c, bool &complete) {
    compact(c);
    int32_t searched = 0;
    for (;;) {
        void *found =
            std::memchr(c.buffer.data() + searched, '\n', static_cast<size_t>(c.fill - searched));
        if (found != nullptr) {
            complete = true;
            return take_line(c, static_cast<int32_t>(static_cast<char *>(found) - c.buffer.data()));
        }
        // Bytes searched once hold no line feed, so the next pass looks only at what arrives after
        // them.
        searched = c.fill;
        if (c.fill >= tcp_window) {
            break;
        }
        long count = receive(c, c.buffer.data() + c.fill, static_cast<size_t>(tcp_window - c.fill));
        if (count <= 0) {
            break;
        }
        c.fill += static_cast<int32_t>(count);
    }
    // Reached with a full window or at the end of the data. All held bytes go out as one piece,
    // with a trailing carriage return left in, because its line feed may still be to come.
    complete = false;
    c.consumed = c.fill;
    c.buffer[c.fill] = '\0';
    if (c.fill == 0) {
        return std::nullopt;
    }
    return std::string_view(c.buffer.data(), static_cast<size_t>(c.fill));
}

}  // namespace

// The extra room lets read_piece write its NUL at index 1024 when the window is full.
tcp_connection::tcp_connection() : buffer(tcp_window + 3, '\0') {}

tcp_connection::~tcp_connection() {
    tcp_close(*this);
}

int network_timeout_seconds() {
    const char *value = std::getenv("TROVE_NET_TIMEOUT");
    if (value != nullptr) {
        char *end = nullptr;
        long seconds = std::strtol(value, &end, 10);
        // The whole value must be a number from 1 to 86400, so "30s" or "0" gives 60. The upper
        // bound also keeps the milliseconds in tcp_open, at most 86400000, within an int.
        if (end != value && *end == '\0' && seconds > 0 && seconds <= 86400) {
            return static_cast<int>(seconds);
        }
    }
    return 60;
}

std::unique_ptr<tcp_connection> (*tcp_connector)(const std::string &host, int32_t port) = nullptr;

// A connection from tcp_connector is returned as it is, without the time-out, lookup and port
// check below.
std::unique_ptr<tcp_connection> tcp_open(const std::string &host, int32_t port) {
    if (tcp_connector != nullptr) {
        return tcp_connector(host, port);
    }
    auto connection = std::make_unique<tcp_connection>();
    connection->timeout_ms = network_timeout_seconds() * 1000;
    auto address = address_of(host);
    if (!address) {
        platform::debug_print("Can't resolve `%s'\n", host.c_str());
        return connection;
    }
    // A number outside the port range would wrap to some other port.
    if (port < 1 || port > 65535) {
        platform::debug_print("Can't connect to %s:%d", host.c_str(), port);
        return connection;
    }
    int error = 0;
    connection->sock = platform::socket_create(error);
    if (connection->sock < 0) {
        platform::debug_print("Can't create socket, %d", error);
        return connection;
    }
    if (!platform::socket_connect(connection->sock, *address, static_cast<uint16_t>(port),
                                  connection->timeout_ms)) {
        platform::debug_print("Can't connect to %s:%d", host.c_str(), port);
        platform::socket_close(connection->sock);
        // Marks the attempt as failed for tcp_is_connected and keeps the destructor from closing
        // the old handle again.
        connection->sock = -1;
    }
    return connection;
}

bool tcp_is_connected(const tcp_connection &connection) {
    return connection.sock != -1;
}

// The text is formatted whole, however long (a long URL or host name is sent as it is).
void tcp_send_format(tcp_connection &connection, const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the second formatting needs its own copy.
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (connection.sock >= 0) {
        platform::socket_send(connection.sock, text.data(), text.size());
    }
}

std::optional<std::string_view> tcp_read_line(tcp_connection &connection) {
    bool complete = false;
    return read_piece(connection, complete);
}

// Joins pieces until one ends in a line feed. A last line without one still counts as ok, because
// any is set before the end is met. On too_long the rest of the line stays unread, so the next
// read would start in its middle.
tcp_line tcp_read_whole_line(tcp_connection &connection, std::string &line, size_t limit) {
    line.clear();
    bool complete = false;
    bool any = false;
    while (!complete) {
        auto piece = read_piece(connection, complete);
        if (!piece) {
            break;
        }
        any = true;
        line.append(*piece);
        // Checked after each piece, so line can pass the limit by at most one window before
        // reading stops.
        if (line.size() > limit) {
            return tcp_line::too_long;
        }
    }
    // A carriage return that ended one window belongs to the line end found in the next.
    while (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return any ? tcp_line::ok : tcp_line::end;
}

// Takes the held bytes first, then receives straight into destination, past the window. With 100
// bytes held and 300 wanted, 100 are copied and up to 200 received. A short count does not tell a
// close from an error; broken does.
int32_t tcp_read_bytes(tcp_connection &connection, char *destination, int32_t size) {
    int32_t held = connection.fill - connection.consumed;
    int32_t total = held < size ? held : size;
    if (total > 0) {
        std::memcpy(destination, connection.buffer.data() + connection.consumed,
                    static_cast<size_t>(total));
        connection.consumed += total;
    }
    while (total < size) {
        long count = receive(connection, destination + total, static_cast<size_t>(size - total));
        if (count <= 0) {
            break;
        }
        total += static_cast<int32_t>(count);
    }
    return total;
}

void tcp_close(tcp_connection &connection) {
    platform::socket_close(connection.sock);
    connection.sock = -1;
}

std::optional<std::string> tcp_peer_address(const tcp_connection &connection) {
    auto peer = platform::socket_peer(connection.sock);
    if (!peer) {
        return std::nullopt;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (*peer)[0], (*peer)[1], (*peer)[2], (*peer)[3]);
    return std::string(text);
}

}  // namespace trove
