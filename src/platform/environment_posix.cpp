/*
 * Answers questions about the process and its user through POSIX calls, and redirects standard
 * error. The lookups return nullopt when the system has no answer, and each hands back its own
 * copy of the text. Setting a variable also advances a counter that is read back separately.
 * Redirection opens the target, duplicates the old standard error and only then replaces it, so a
 * failure at any step leaves descriptor 2 as it was.
 */
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace trove::platform {

namespace {
uint64_t system_puts = 0;
}

std::optional<std::string> get_env(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool put_env(const std::string &name, const std::string &value) {
    // Counted before the call, so a refused attempt counts too.
    ++system_puts;
    // setenv keeps its own copy, so nothing of ours must outlive the call.
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

uint64_t put_env_calls() {
    return system_puts;
}

std::optional<std::string> executable_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::nullopt;
        }
        // readlink cuts a long path without an error and adds no terminator. A result that fills
        // the buffer may therefore be cut: with 4096 bytes, n = 4095 is accepted, while n = 4096
        // doubles the buffer and asks again.
        if (static_cast<size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool executable_path_is_resolved(const std::string &path) {
    // The system resolves the link itself; it marks a program whose file is gone.
    constexpr std::string_view gone = " (deleted)";
    // "/opt/tool" passes, "/opt/tool (deleted)" does not; a live file whose name really ends that
    // way is also refused.
    return !path.empty() && path[0] == '/' &&
           !(path.size() >= gone.size() &&
             path.compare(path.size() - gone.size(), gone.size(), gone) == 0);
}

std::optional<std::string> expand_home_value(const std::string &value) {
    return value;
}

std::optional<std::string> account_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to suggest.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::optional<std::string> real_path(const std::string &path) {
    // With a null buffer realpath allocates the result, which must be freed here.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

namespace {

// Closes a descriptor at scope exit unless it was released.
class descriptor {
  public:
    explicit descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;
    ~descriptor() {
        if (owned_ && fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
    bool owned_;
};

int open_target(const std::optional<std::string> &file, bool append) {
    if (!file) {
        return STDOUT_FILENO;
    }
    const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    return ::open(file->c_str(), flags, 0666);
}

}  // namespace

redirect_failure redirect_stderr(const std::optional<std::string> &file, bool append, int &error) {
    // Standard output is only borrowed, so the guard closes the target only when a file was
    // opened.
    const descriptor target(open_target(file, append), file.has_value());
    if (target.get() < 0) {
        error = errno;
        return redirect_failure::open;
    }
    // The duplicate keeps the old standard error alive on success, as the original stays
    // reachable for the process's lifetime; only a failed redirection gives it back.
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0) {
        error = errno;
        return redirect_failure::duplicate;
    }
    if (::dup2(target.get(), STDERR_FILENO) < 0) {
        // Read before close, which may overwrite errno.
        error = errno;
        ::close(saved);
        return redirect_failure::redirect;
    }
    return redirect_failure::none;
}

}  // namespace trove::platform
