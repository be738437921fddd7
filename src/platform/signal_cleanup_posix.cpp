// The signal clean-up on POSIX: a handler that only unlinks the listed names and re-raises.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/signal_cleanup.h"

namespace trove::platform {

namespace {

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

std::vector<std::string> names;
/// While non-zero the list may be changing: the handler only notes the signal.
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t pending = 0;
bool installed = false;
/// The handler each signal had before ours, by signal number: the default action, or the
/// handler of another copy of this module (the converter and the library each hold one).
void (*previous[NSIG])(int) = {};

/// Async-signal-safe: unlink, then the action that was there before, or the default one.
void die_of(int signal_number) {
    for (const std::string &name : names) {
        unlink(name.c_str());
    }
    if (previous[signal_number] != nullptr) {
        previous[signal_number](signal_number);
        return;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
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
    for (int signal_number : handled_signals) {
        struct sigaction current = {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        if (current.sa_handler != SIG_DFL) {
            previous[signal_number] = current.sa_handler;
        }
        struct sigaction action = {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        for (int other : handled_signals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal_number, &action, nullptr);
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
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
        names.erase(found);
    }
}

}  // namespace trove::platform
