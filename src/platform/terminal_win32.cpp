// Questions on the console on Windows: CONIN$ and CONOUT$ reach it whatever the standard
// handles are; the password is read with echo switched off in the console's input mode.
#include <io.h>
#include <windows.h>

#include "platform/terminal.h"
#include "platform/terminal_line.h"

namespace trove::platform {

namespace {

class console_handle {
  public:
    console_handle(const char *name, DWORD access)
        : handle_(CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~console_handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    console_handle(const console_handle &) = delete;
    console_handle &operator=(const console_handle &) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

/// Turns echo off for its lifetime.
class echo_off {
  public:
    echo_off(HANDLE input, HANDLE output)
        : input_(input), output_(output), saved_(GetConsoleMode(input, &mode_) != 0) {
        if (saved_) {
            SetConsoleMode(input_, mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        }
    }
    ~echo_off() {
        if (saved_) {
            SetConsoleMode(input_, mode_);
            DWORD written = 0;
            WriteFile(output_, "\r\n", 2, &written, nullptr);
        }
    }
    echo_off(const echo_off &) = delete;
    echo_off &operator=(const echo_off &) = delete;

  private:
    HANDLE input_;
    HANDLE output_;
    DWORD mode_ = 0;
    bool saved_;
};

}  // namespace

std::optional<std::string> ask_terminal(const std::string &prompt, bool echo) {
    console_handle input("CONIN$", GENERIC_READ | GENERIC_WRITE);
    console_handle output("CONOUT$", GENERIC_READ | GENERIC_WRITE);
    if (!input.valid() || !output.valid()) {
        return std::nullopt;
    }
    // Echo goes off before the prompt shows: whatever is typed once it is seen stays hidden.
    std::optional<echo_off> quiet;
    if (!echo) {
        quiet.emplace(input.get(), output.get());
    }
    DWORD written = 0;
    if (!WriteFile(output.get(), prompt.data(), static_cast<DWORD>(prompt.size()), &written,
                   nullptr)) {
        return std::nullopt;
    }
    return read_terminal_line([&input](char &c) {
        DWORD count = 0;
        return ReadFile(input.get(), &c, 1, &count, nullptr) && count == 1;
    });
}

bool is_terminal(int fd) {
    return _isatty(fd) != 0;
}

}  // namespace trove::platform
