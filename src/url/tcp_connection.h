// TCP connections with a 1024-byte receive window, shared by the HTTP and FTP clients.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printf_format.h"
#include "platform/socket.h"

namespace trove {

constexpr int32_t tcp_window = 1024;

struct tcp_connection {
    tcp_connection();
    ~tcp_connection();
    tcp_connection(const tcp_connection &) = delete;
    tcp_connection &operator=(const tcp_connection &) = delete;

    platform::socket_handle sock = platform::no_socket;
    std::vector<char> buffer;  ///< the receive window and room for a terminating NUL
    int32_t fill = 0;          ///< received bytes held at the start of buffer
    int32_t consumed = 0;      ///< bytes of buffer already handed out
    bool ended = false;        ///< a receive has seen the end of the data (or failed)
    bool broken = false;       ///< that end was an error or a time-out, not the peer's close
    int timeout_ms = 60000;
};

/// Seconds to wait for a connection or for data: TROVE_NET_TIMEOUT, else 60.
int network_timeout_seconds();

/// When set, makes the connections of tcp_open in place of the network: a caller that holds
/// a server's replies in memory (a fuzz target) hands out connections to them.
extern std::unique_ptr<tcp_connection> (*tcp_connector)(const std::string &host, int32_t port);
/// A new connection to host and port; tcp_is_connected tells whether it came about.
std::unique_ptr<tcp_connection> tcp_open(const std::string &host, int32_t port);
bool tcp_is_connected(const tcp_connection &connection);
void tcp_send_format(tcp_connection &connection, const char *format, ...) TRV_PRINTF_FORMAT(2, 3);
/// The next line without its line end, valid until the next read; a line longer than the
/// window comes in pieces of 1024 bytes. None at the end of the data.
std::optional<std::string_view> tcp_read_line(tcp_connection &connection);

enum class tcp_line { ok, end, too_long };
/// The next line whole, however many windows it spans, without its line end; too_long when
/// it exceeds limit bytes, end when no byte is left.
tcp_line tcp_read_whole_line(tcp_connection &connection, std::string &line, size_t limit = 65536);
/// Up to size bytes; fewer only at the end of the data.
int32_t tcp_read_bytes(tcp_connection &connection, char *destination, int32_t size);
void tcp_close(tcp_connection &connection);
/// The peer's IPv4 address as dotted text.
std::optional<std::string> tcp_peer_address(const tcp_connection &connection);

}  // namespace trove
