// The signal clean-up on Windows: the C runtime's SIGINT (Ctrl+C) and SIGTERM; a console
// window that closes ends the process without a signal the runtime passes on.
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/signal_cleanup.h"

namespace trove::platform {

namespace {

std::vector<std::string> names;
volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending = 0;
bool installed = false;
/// The handler each signal had before ours: another copy of this module's, or none.
void (*previous[NSIG])(int) = {};

void die_of(int signal_number) {
    for (const std::string &name : names) {
        std::remove(name.c_str());
    }
    if (previous[signal_number] != nullptr) {
        previous[signal_number](signal_number);
        return;
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void on_signal(int signal_number) {
    if (deferring != 0) {
        pending = signal_number;
        return;
    }
    die_of(signal_number);
}

void install_handlers() {
    installed = true;
    for (int signal_number : {SIGINT, SIGTERM}) {
        auto before = std::signal(signal_number, on_signal);
        if (before == SIG_IGN || before == SIG_ERR) {
            std::signal(signal_number, before);
        } else if (before != SIG_DFL) {
            previous[signal_number] = before;
        }
    }
}

}  // namespace

signals_deferred::signals_deferred() {
    deferring = deferring + 1;
}

signals_deferred::~signals_deferred() {
    deferring = deferring - 1;
    if (deferring == 0 && pending != 0) {
        die_of(pending);
    }
}

void remove_on_signal(const std::string &name) {
    signals_deferred hold;
    if (!installed) {
        install_handlers();
    }
    names.push_back(name);
}

void forget_on_signal(const std::string &name) {
    signals_deferred hold;
    for (auto at = names.begin(); at != names.end(); ++at) {
        if (*at == name) {
            names.erase(at);
            return;
        }
    }
}

}  // namespace trove::platform
