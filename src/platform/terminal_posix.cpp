#include "platform/terminal.h"

#include "platform/terminal_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace trove::platform {

namespace {

/// The open controlling terminal; closed on destruction.
class tty {
  public:
    tty() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~tty() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    tty(const tty &) = delete;
    tty &operator=(const tty &) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

/// Turns echo off for its lifetime.
class echo_off {
  public:
    explicit echo_off(int fd) : fd_(fd), saved_(tcgetattr(fd, &mode_) == 0) {
        if (saved_) {
            termios quiet = mode_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(fd_, TCSANOW, &quiet);
        }
    }
    ~echo_off() {
        if (saved_) {
            tcsetattr(fd_, TCSANOW, &mode_);
            if (write(fd_, "\n", 1) < 0) {
                // Nothing to do: the line break only tidies the screen.
            }
        }
    }
    echo_off(const echo_off &) = delete;
    echo_off &operator=(const echo_off &) = delete;

  private:
    int fd_;
    termios mode_{};
    bool saved_;
};

}  // namespace

std::optional<std::string> ask_terminal(const std::string &prompt, bool echo) {
    tty terminal;
    if (terminal.fd() < 0) {
        return std::nullopt;
    }
    // Echo goes off before the prompt shows: whatever is typed once it is seen stays hidden.
    std::optional<echo_off> quiet;
    if (!echo) {
        quiet.emplace(terminal.fd());
    }
    if (write(terminal.fd(), prompt.data(), prompt.size()) < 0) {
        return std::nullopt;
    }
    return read_terminal_line([&terminal](char &c) { return read(terminal.fd(), &c, 1) == 1; });
}

bool is_terminal(int fd) {
    return isatty(fd) == 1;
}

}  // namespace trove::platform
