// Real servers from the system's packages, started on 127.0.0.1 with configuration files
// written here: a web server, an HTTP proxy and an anonymous FTP server in passive mode.
// Where scripts/services/real-servers.sh has started them already (TROVE_TEST_WEB_PORT,
// TROVE_TEST_PROXY_PORT, TROVE_TEST_FTP_PORT; the only way on Win32, whose programs cannot
// start the system's), those are used, serving the same files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scripted_server_fixture.h"

namespace url_test {

/// One server process, stopped on destruction.
class real_server {
  public:
    ~real_server();
    real_server(const real_server &) = delete;
    real_server &operator=(const real_server &) = delete;
    int port() const { return port_; }
    /// The server's own log or error output, for failure messages.
    std::string log() const;

    /// lighttpd serving root/www, with /old/ redirected to /files/ and /secret/ behind basic
    /// authentication for user "reader", password "letmein".
    static std::unique_ptr<real_server> web(const std::string &root);
    /// tinyproxy forwarding for 127.0.0.1.
    static std::unique_ptr<real_server> proxy(const std::string &root);
    /// vsftpd serving root/ftp to anonymous users in passive mode.
    static std::unique_ptr<real_server> ftp(const std::string &root);

    real_server() = default;

  private:
    bool start(const std::vector<std::string> &argv, const std::string &log);
    /// The server the services script started, named by variable; none when it is unset.
    static std::unique_ptr<real_server> started(const char *variable);
    int64_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};

/// The path of a server program, or empty when it is not installed.
std::string server_program(const char *name);

/// True under CI, where make check has installed every server: a missing one is a failure.
bool servers_required();

}  // namespace url_test
