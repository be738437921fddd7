// The signal clean-up on Windows: the C runtime's SIGINT (Ctrl+C) and SIGTERM; a console
// window that closes ends the process without a signal the runtime passes on.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

#include "platform/signal_cleanup_system.h"

namespace trove::platform {

void install_cleanup_handlers() {
    for (int signal_number : {SIGINT, SIGTERM}) {
        auto before = std::signal(signal_number, on_cleanup_signal);
        if (before == SIG_IGN || before == SIG_ERR) {
            std::signal(signal_number, before);
        } else if (before != SIG_DFL) {
            keep_previous_handler(signal_number, before);
        }
    }
}

void remove_listed(const char *name) {
    std::remove(name);
}

void die_by_default(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

namespace {

volatile LONG held_interrupt = 0;

// Called before the runtime's own console handler (the last one added comes first): Ctrl+C and
// Ctrl+Break are noted and go no further while the signals are held.
BOOL WINAPI hold_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    InterlockedExchange(&held_interrupt, 1);
    return TRUE;
}

}  // namespace

void block_signals() {
    held_interrupt = 0;
    SetConsoleCtrlHandler(hold_interrupt, TRUE);
}

void unblock_signals() {
    SetConsoleCtrlHandler(hold_interrupt, FALSE);
    if (InterlockedExchange(&held_interrupt, 0) != 0)
        std::raise(SIGINT);
}

}  // namespace trove::platform
