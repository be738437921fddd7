#include "real_servers_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files.h"
#include "sockets.h"

namespace url_test {

namespace {

#ifndef _WIN32
int free_port() {
    listener probe;
    return probe.port();
}

bool accepts(int port) {
    const test_support::socket_id s = test_support::connect_to_loopback(port);
    test_support::close_socket(s);
    return s != test_support::no_socket;
}

/// Directories the servers' unprivileged workers must be able to enter.
void open_up(const std::string &dir) {
    chmod(dir.c_str(), 0755);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
}

void write_text(const std::string &name, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    FILE *out = std::fopen(name.c_str(), "w");
    if (out != nullptr) {
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
}

#endif

}  // namespace

std::string server_program([[maybe_unused]] const char *name) {
#ifndef _WIN32
    for (const char *dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
#endif
    return "";
}

bool servers_required() {
    const char *ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::unique_ptr<real_server> real_server::started(const char *variable) {
    const char *port = std::getenv(variable);
    if (port == nullptr) {
        return nullptr;
    }
    auto server = std::make_unique<real_server>();
    server->port_ = std::atoi(port);
    server->log_ = "";
    return server;
}

real_server::~real_server() {
#ifndef _WIN32
    if (pid_ > 0) {
        kill(static_cast<pid_t>(pid_), SIGTERM);
        waitpid(static_cast<pid_t>(pid_), nullptr, 0);
    }
#endif
}

std::string real_server::log() const {
    return test_support::read_file(log_);
}

#ifdef _WIN32
bool real_server::start(const std::vector<std::string> &, const std::string &) {
    return false;
}
#else
bool real_server::start(const std::vector<std::string> &argv, const std::string &log) {
    log_ = log;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = argv;
    std::vector<char *> args;
    for (auto &w : words) {
        args.push_back(w.data());
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int result = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return false;
    }
    pid_ = pid;
    for (int i = 0; i < 200; ++i) {
        if (accepts(port_)) {
            return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
#endif

std::unique_ptr<real_server> real_server::web([[maybe_unused]] const std::string &root) {
    if (auto running = started("TROVE_TEST_WEB_PORT")) {
        return running;
    }
#ifdef _WIN32
    return nullptr;
#else
    std::string program = server_program("lighttpd");
    auto server = std::make_unique<real_server>();
    server->port_ = free_port();
    std::string port = std::to_string(server->port_);
    write_text(root + "/lighttpd.users", "reader:letmein\n");
    write_text(
        root + "/lighttpd.conf",
        "server.document-root = \"" + root +
            "/www\"\n"
            "server.bind = \"127.0.0.1\"\n"
            "server.port = " +
            port +
            "\n"
            "server.errorlog = \"" +
            root +
            "/lighttpd.log\"\n"
            "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_redirect\")\n"
            "mimetype.assign = (\"\" => \"application/octet-stream\")\n"
            "url.redirect = (\"^/old/(.*)$\" => \"http://127.0.0.1:" +
            port +
            "/files/$1\")\n"
            "auth.backend = \"plain\"\n"
            "auth.backend.plain.userfile = \"" +
            root +
            "/lighttpd.users\"\n"
            "auth.require = (\"/secret/\" => (\"method\" => \"basic\", \"realm\" => \"test\", "
            "\"require\" => \"valid-user\"))\n");
    std::filesystem::create_directories(root + "/www");
    open_up(root + "/www");
    if (program.empty() ||
        !server->start({program, "-D", "-f", root + "/lighttpd.conf"}, root + "/lighttpd.out")) {
        return nullptr;
    }
    return server;
#endif
}

std::unique_ptr<real_server> real_server::proxy([[maybe_unused]] const std::string &root) {
    if (auto running = started("TROVE_TEST_PROXY_PORT")) {
        return running;
    }
#ifdef _WIN32
    return nullptr;
#else
    std::string program = server_program("tinyproxy");
    auto server = std::make_unique<real_server>();
    server->port_ = free_port();
    std::string account = geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "";
    write_text(root + "/tinyproxy.conf", "Port " + std::to_string(server->port_) +
                                             "\nListen 127.0.0.1\nTimeout 60\n"
                                             "Allow 127.0.0.1\nMaxClients 20\nLogLevel Error\n" +
                                             account);
    if (program.empty() ||
        !server->start({program, "-d", "-c", root + "/tinyproxy.conf"}, root + "/tinyproxy.out")) {
        return nullptr;
    }
    return server;
#endif
}

std::unique_ptr<real_server> real_server::ftp([[maybe_unused]] const std::string &root) {
    if (auto running = started("TROVE_TEST_FTP_PORT")) {
        return running;
    }
#ifdef _WIN32
    return nullptr;
#else
    std::string program = server_program("vsftpd");
    auto server = std::make_unique<real_server>();
    server->port_ = free_port();
    std::filesystem::create_directories(root + "/ftp");
    std::filesystem::create_directories(root + "/empty");
    open_up(root + "/ftp");
    chmod((root + "/empty").c_str(), 0755);
    write_text(root + "/vsftpd.conf",
               "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                   std::to_string(server->port_) +
                   "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                   "anon_root=" +
                   root +
                   "/ftp\nno_anon_password=YES\npasv_enable=YES\n"
                   "secure_chroot_dir=" +
                   root +
                   "/empty\nseccomp_sandbox=NO\nisolate=NO\n"
                   "isolate_network=NO\nxferlog_enable=NO\nconnect_from_port_20=NO\n"
                   "dirmessage_enable=NO\nftp_username=ftp\nvsftpd_log_file=" +
                   root + "/vsftpd.log\n");
    if (program.empty() || !server->start({program, root + "/vsftpd.conf"}, root + "/vsftpd.out")) {
        return nullptr;
    }
    return server;
#endif
}

}  // namespace url_test
