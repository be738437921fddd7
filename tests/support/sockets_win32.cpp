/*
 * Wraps the Winsock calls for IPv4 stream sockets on the loopback address. Listening and
 * connecting start Winsock before they make a socket; the other calls work on a socket that came
 * from one of these. Callers hold a socket_id, which as_socket and as_id convert at the edge of
 * each call, so INVALID_SOCKET reaches them as no_socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "sockets.h"

namespace test_support {

namespace {

/// Winsock is started once, before the first socket.
void start_winsock() {
    // A local static is initialised on the first call only, even with several threads. If the
    // start fails, no error is raised here: the socket call that follows fails instead.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

SOCKET as_socket(socket_id socket) {
    return static_cast<SOCKET>(socket);
}

socket_id as_id(SOCKET socket) {
    // SOCKET is unsigned, so a failure can't be found by a test for a negative number; it is
    // compared by name.
    return socket == INVALID_SOCKET ? no_socket : static_cast<socket_id>(socket);
}

}  // namespace

socket_id listen_on_loopback(int &port) {
    start_winsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(0);
    if (s == INVALID_SOCKET ||
        bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(s, 16) != 0) {
        close_socket(as_id(s));
        return no_socket;
    }
    // bind was given port 0, so the port the system chose is known only from getsockname.
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return as_id(s);
}

socket_id accept_within(socket_id listener, int timeout_ms) {
    if (!readable_within(listener, timeout_ms)) {
        return no_socket;
    }
    // A failed accept returns INVALID_SOCKET, which as_id turns into no_socket.
    return as_id(accept(as_socket(listener), nullptr, nullptr));
}

socket_id connect_to_loopback(int port) {
    start_winsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(port);
    if (s != INVALID_SOCKET &&
        connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        return as_id(s);
    }
    close_socket(as_id(s));
    return no_socket;
}

bool readable_within(socket_id socket, int timeout_ms) {
    WSAPOLLFD entry{as_socket(socket), POLLRDNORM, 0};
    // Only a positive count means an event; a timeout (0) and an error (-1) both give false.
    return WSAPoll(&entry, 1, timeout_ms) > 0;
}

long receive_some(socket_id socket, char *data, std::size_t size) {
    // Winsock takes the length as an int, so size must not exceed the largest int.
    return recv(as_socket(socket), data, static_cast<int>(size), 0);
}

long send_some(socket_id socket, const char *data, std::size_t size) {
    return send(as_socket(socket), data, static_cast<int>(size), 0);
}

void shut_and_close(socket_id socket) {
    shutdown(as_socket(socket), SD_BOTH);
    close_socket(socket);
}

void close_socket(socket_id socket) {
    // Failure paths may pass no_socket here without a check of their own.
    if (socket != no_socket) {
        closesocket(as_socket(socket));
    }
}

}  // namespace test_support
