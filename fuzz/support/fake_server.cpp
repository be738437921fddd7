/*
 * Replaces the network clients' connector with one that hands out socket pairs, each already
 * holding the next reply when the client gets it. The replies, the position among them and the
 * list of peer ends are shared by the whole process, so only one server may exist at a time. The
 * replies are views, so their text must outlive the server.
 */
#include "fake_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "url/tcp_connection.h"

namespace fuzz {

namespace {

std::vector<std::string_view> scripts;
size_t next_script = 0;
std::vector<int> *open_peers = nullptr;

std::unique_ptr<trove::tcp_connection> connect_to_script(const std::string &, int32_t) {
    auto connection = std::make_unique<trove::tcp_connection>();
    connection->timeout_ms = 1000;
    if (next_script == scripts.size())
        return connection;  // refused: not connected
    std::string_view reply = scripts[next_script++];
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    // The reply fits the socket's buffer (inputs are short), so it is written at once.
    if (!reply.empty() &&
        write(ends[1], reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
        std::abort();
    // Ends only the sending direction: the client reads end of file after the reply, yet can still
    // write its requests, which would fail if this end were closed.
    shutdown(ends[1], SHUT_WR);
    open_peers->push_back(ends[1]);
    connection->sock = ends[0];
    return connection;
}

}  // namespace

fake_server::fake_server(std::vector<std::string_view> replies) {
    scripts = std::move(replies);
    next_script = 0;
    open_peers = &peers_;
    trove::tcp_connector = connect_to_script;
}

fake_server::~fake_server() {
    trove::tcp_connector = nullptr;
    for (int fd : peers_)
        close(fd);
    open_peers = nullptr;
    scripts.clear();
}

}  // namespace fuzz
