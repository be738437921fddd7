// The list of names and the deferring of signals, the same everywhere; the platform's file
// installs the handlers and lets the signal end the process as it would have without us.
#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/signal_cleanup.h"
#include "platform/signal_cleanup_system.h"

namespace trove::platform {

namespace {

std::vector<std::string> names;
/// While non-zero the list may be changing: the handler only notes the signal.
volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending = 0;
bool installed = false;
int blocked_depth = 0;
/// The handler each signal had before ours, by signal number: the default action, or the
/// handler of another copy of this module (the converter and the library each hold one).
void (*previous[NSIG])(int) = {};

/// Safe in a signal handler: removes, then the action that was there before, or the default.
void die_of(int signal_number) {
    for (const std::string &name : names) {
        remove_listed(name.c_str());
    }
    if (previous[signal_number] != nullptr) {
        previous[signal_number](signal_number);
        return;
    }
    die_by_default(signal_number);
}

void install_once() {
    if (!installed) {
        installed = true;
        install_cleanup_handlers();
    }
}

}  // namespace

void on_cleanup_signal(int signal_number) {
    if (deferring != 0) {
        pending = signal_number;
        return;
    }
    die_of(signal_number);
}

void keep_previous_handler(int signal_number, void (*handler)(int)) {
    previous[signal_number] = handler;
}

signals_deferred::signals_deferred() {
    deferring = deferring + 1;
    // A signal between the file's creation and its listing would otherwise find no handler.
    install_once();
}

signals_deferred::~signals_deferred() {
    deferring = deferring - 1;
    if (deferring == 0 && pending != 0) {
        die_of(pending);
    }
}

signals_blocked::signals_blocked() {
    install_once();
    if (blocked_depth++ == 0)
        block_signals();
}

signals_blocked::~signals_blocked() {
    if (--blocked_depth == 0)
        unblock_signals();
}

void remove_on_signal(const std::string &name) {
    signals_deferred hold;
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
