// Support for the tests' own servers and clients on 127.0.0.1: the few socket calls they
// make, the same on every platform. Every wait is bounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test_support {

/// A socket as a plain number: a descriptor on POSIX, a SOCKET on Win32.
using socket_id = std::intptr_t;
constexpr socket_id no_socket = -1;

/// A listening socket on 127.0.0.1 with a free port, which is stored in port.
socket_id listen_on_loopback(int &port);
/// The next connection, or no_socket when none came within timeout_ms.
socket_id accept_within(socket_id listener, int timeout_ms);
/// A connection to 127.0.0.1:port, or no_socket when it is refused.
socket_id connect_to_loopback(int port);
/// True when data (or the end of the data) can be received within timeout_ms.
bool readable_within(socket_id socket, int timeout_ms);
/// Receives up to size bytes: the count, 0 at the end of the data, -1 on an error.
long receive_some(socket_id socket, char *data, std::size_t size);
/// Sends up to size bytes (a closed peer raises no signal): the count, or -1.
long send_some(socket_id socket, const char *data, std::size_t size);
/// Ends both directions and closes the socket.
void shut_and_close(socket_id socket);
void close_socket(socket_id socket);

}  // namespace test_support
