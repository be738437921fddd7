// The operating system's part of TCP connections: IPv4 name resolution, connecting,
// sending and receiving, each wait bounded by a time-out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace trove::platform {

/// A socket: a descriptor on POSIX, a SOCKET on Windows; no_socket when there is none.
using socket_handle = int64_t;
inline constexpr socket_handle no_socket = -1;

/// An IPv4 address, most significant byte first.
using ipv4_address = std::array<uint8_t, 4>;

/// The first IPv4 address of a host name, or none.
std::optional<ipv4_address> resolve_ipv4(const std::string &host);
/// A new stream socket, or no_socket with the system's error code in error.
socket_handle socket_create(int &error);
/// Connects within timeout_ms milliseconds; false when refused, unreachable or too slow.
bool socket_connect(socket_handle sock, const ipv4_address &address, uint16_t port, int timeout_ms);
/// Sends all bytes (never raising a signal for a closed peer); the count sent, or -1.
long socket_send(socket_handle sock, const char *data, size_t size);
/// Receives up to size bytes, waiting at most timeout_ms for the first: the count, 0 at the
/// orderly end of the data, -1 on an error or when the wait ran out.
long socket_receive(socket_handle sock, char *data, size_t size, int timeout_ms);
void socket_close(socket_handle sock);
/// The IPv4 address of the connected peer.
std::optional<ipv4_address> socket_peer(socket_handle sock);

}  // namespace trove::platform
