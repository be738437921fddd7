/*
 * Wraps the POSIX socket calls for IPv4 stream sockets on the loopback address. Listening and
 * connecting each make a descriptor, which the caller then passes to the waiting, receiving and
 * sending calls and must close in the end. Sockets are made close-on-exec, so a program started by
 * the test doesn't keep them open.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sockets.h"

namespace test_support {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

socket_id listen_on_loopback(int &port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Port 0 lets the system choose a free port at bind; getsockname reads the choice back below.
    sockaddr_in address = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close_socket(fd);
        return no_socket;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

socket_id accept_within(socket_id listener, int timeout_ms) {
    // accept4 alone would block without limit, so the wait for a connection is done first.
    if (!readable_within(listener, timeout_ms)) {
        return no_socket;
    }
    const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? no_socket : fd;
}

socket_id connect_to_loopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        return fd;
    }
    close_socket(fd);
    return no_socket;
}

bool readable_within(socket_id socket, int timeout_ms) {
    pollfd entry{static_cast<int>(socket), POLLIN, 0};
    // A hang-up or an error also counts as an event, so the end of the data gives true. A timeout
    // (0) and a failed poll (-1) both give false.
    return poll(&entry, 1, timeout_ms) > 0;
}

long receive_some(socket_id socket, char *data, std::size_t size) {
    return recv(static_cast<int>(socket), data, size, 0);
}

long send_some(socket_id socket, const char *data, std::size_t size) {
    return send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
}

void shut_and_close(socket_id socket) {
    // shutdown ends the connection even where another descriptor still refers to the socket, which
    // close alone would not do.
    shutdown(static_cast<int>(socket), SHUT_RDWR);
    close_socket(socket);
}

void close_socket(socket_id socket) {
    // Failure paths may pass -1 here without a check of their own.
    if (socket >= 0) {
        close(static_cast<int>(socket));
    }
}

}  // namespace test_support
