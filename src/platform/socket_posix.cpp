/*
 * Implements the TCP calls on POSIX sockets, with poll() for the waits. A connection goes from
 * socket_create through socket_connect to sending and receiving, and ends with socket_close.
 * Connecting switches the socket to non-blocking for its duration and back afterwards, because the
 * sending loop counts on blocking calls. Nothing is shared between calls except the descriptor the
 * caller holds.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trove::platform {

namespace {

sockaddr_in to_sockaddr(const ipv4_address &address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    std::memcpy(&result.sin_addr, address.data(), 4);
    return result;
}

// True also when poll reports an error or a hang-up instead of the wanted event: the caller's next
// call on the socket then learns which it was. False on a time-out.
bool wait_for(socket_handle sock, short events, int timeout_ms) {
    pollfd entry{static_cast<int>(sock), events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool set_blocking(socket_handle sock, bool blocking) {
    int flags = fcntl(sock, F_GETFL);
    if (flags < 0) {
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(sock, F_SETFL, flags) == 0;
}

}  // namespace

std::optional<ipv4_address> resolve_ipv4(const std::string &host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    ipv4_address result;
    const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    // sin_addr is in network byte order, so its bytes are already most significant first and need
    // no swapping.
    std::memcpy(result.data(), &in->sin_addr, 4);
    freeaddrinfo(found);
    return result;
}

socket_handle socket_create(int &error) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    error = sock < 0 ? errno : 0;
    return sock;
}

bool socket_connect(socket_handle sock, const ipv4_address &address, uint16_t port,
                    int timeout_ms) {
    sockaddr_in target = to_sockaddr(address, port);
    if (!set_blocking(sock, false)) {
        return false;
    }
    int result = connect(sock, reinterpret_cast<const sockaddr *>(&target), sizeof target);
    // EINPROGRESS means the attempt goes on in the background. Writability only tells that it has
    // ended; SO_ERROR tells how, for example ECONNREFUSED. On a time-out result keeps the -1 from
    // connect.
    if (result != 0 && errno == EINPROGRESS && wait_for(sock, POLLOUT, timeout_ms)) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length);
        result = error == 0 ? 0 : -1;
    }
    // Blocking mode is restored first, so that it happens after a failed connection too.
    return set_blocking(sock, true) && result == 0;
}

long socket_send(socket_handle sock, const char *data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        // The kernel may take only part: if 4 of 10 bytes go, the next round sends 6 from offset
        // 4. An interrupted call is repeated with the same range.
        ssize_t count = send(sock, data + sent, size - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return -1;
        }
        sent += static_cast<size_t>(count);
    }
    return static_cast<long>(sent);
}

long socket_receive(socket_handle sock, char *data, size_t size, int timeout_ms) {
    if (!wait_for(sock, POLLIN, timeout_ms)) {
        return -1;
    }
    ssize_t count;
    do {
        count = recv(sock, data, size, 0);
    } while (count < 0 && errno == EINTR);
    return count < 0 ? -1 : static_cast<long>(count);
}

void socket_close(socket_handle sock) {
    if (sock >= 0) {
        close(sock);
    }
}

std::optional<ipv4_address> socket_peer(socket_handle sock) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    ipv4_address result;
    std::memcpy(result.data(), &peer.sin_addr, 4);
    return result;
}

}  // namespace trove::platform
