// TCP on Windows: Winsock 2, started once per process, waits bounded by select().
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/socket.h"

namespace trove::platform {

namespace {

// The static is initialised once, even with several threads calling, and keeps the outcome: after
// a failed start every later call returns false without trying again.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET native(socket_handle sock) {
    return static_cast<SOCKET>(sock);
}

sockaddr_in to_sockaddr(const ipv4_address &address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    std::memcpy(&result.sin_addr, address.data(), 4);
    return result;
}

/// Waits for the socket to become readable (or, with write, writable or failed).
bool wait_for(socket_handle sock, bool write, int timeout_ms) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    // Winsock reports a failed connection attempt in the third set, not among the writable
    // sockets. Watching it ends the wait at once instead of at the time-out.
    FD_ZERO(&failed);
    FD_SET(native(sock), &ready);
    FD_SET(native(sock), &failed);
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int count = write ? select(0, nullptr, &ready, &failed, &limit)
                            : select(0, &ready, nullptr, nullptr, &limit);
    // A socket found only in the failed set gives false, so a refused connection counts as not
    // ready.
    return count > 0 && FD_ISSET(native(sock), &ready);
}

bool set_blocking(socket_handle sock, bool blocking) {
    // FIONBIO takes the opposite sense: non-zero switches blocking off.
    u_long non_blocking = blocking ? 0 : 1;
    return ioctlsocket(native(sock), FIONBIO, &non_blocking) == 0;
}

}  // namespace

std::optional<ipv4_address> resolve_ipv4(const std::string &host) {
    // Name resolution is part of Winsock and fails before WSAStartup, and a caller may well
    // resolve a host before it creates any socket.
    if (!winsock_started()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    ipv4_address result;
    const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    std::memcpy(result.data(), &in->sin_addr, 4);
    freeaddrinfo(found);
    return result;
}

socket_handle socket_create(int &error) {
    if (!winsock_started()) {
        error = WSANOTINITIALISED;
        return no_socket;
    }
    // Not inherited: a child started meanwhile must not keep the connection open.
    const SOCKET sock =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (sock == INVALID_SOCKET) {
        error = WSAGetLastError();
        return no_socket;
    }
    error = 0;
    return static_cast<socket_handle>(sock);
}

bool socket_connect(socket_handle sock, const ipv4_address &address, uint16_t port,
                    int timeout_ms) {
    sockaddr_in target = to_sockaddr(address, port);
    if (!set_blocking(sock, false)) {
        return false;
    }
    int result = connect(native(sock), reinterpret_cast<const sockaddr *>(&target), sizeof target);
    // Winsock's sign that a non-blocking connect is still under way is WSAEWOULDBLOCK. If the wait
    // fails, result keeps its error value and the connection counts as failed.
    if (result != 0 && WSAGetLastError() == WSAEWOULDBLOCK && wait_for(sock, true, timeout_ms)) {
        int error = 0;
        int length = sizeof error;
        getsockopt(native(sock), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length);
        result = error == 0 ? 0 : -1;
    }
    // The mode is reset before result is looked at, so a failed attempt also leaves the socket
    // blocking, as socket_send expects.
    return set_blocking(sock, true) && result == 0;
}

long socket_send(socket_handle sock, const char *data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        // Winsock takes the length as an int, so large data goes in pieces: 150000 bytes are
        // offered as 65536, 65536 and 18928 when each piece is taken whole. A shorter count just
        // moves the next piece's start.
        const size_t chunk = size - sent > 65536 ? 65536 : size - sent;
        const int count = send(native(sock), data + sent, static_cast<int>(chunk), 0);
        if (count <= 0) {
            return -1;
        }
        sent += static_cast<size_t>(count);
    }
    return static_cast<long>(sent);
}

long socket_receive(socket_handle sock, char *data, size_t size, int timeout_ms) {
    if (!wait_for(sock, false, timeout_ms)) {
        return -1;
    }
    // The cap keeps the length within an int. A larger buffer is merely filled less, which the
    // contract of up to size bytes allows.
    const int wanted = size > 65536 ? 65536 : static_cast<int>(size);
    const int count = recv(native(sock), data, wanted, 0);
    return count < 0 ? -1 : static_cast<long>(count);
}

void socket_close(socket_handle sock) {
    if (sock != no_socket) {
        closesocket(native(sock));
    }
}

std::optional<ipv4_address> socket_peer(socket_handle sock) {
    sockaddr_in peer{};
    int length = sizeof peer;
    if (getpeername(native(sock), reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    ipv4_address result;
    std::memcpy(result.data(), &peer.sin_addr, 4);
    return result;
}

}  // namespace trove::platform
