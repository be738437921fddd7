// The signal clean-up on POSIX: a handler that only unlinks the listed names and re-raises.
#include <signal.h>
#include <unistd.h>

#include "platform/signal_cleanup_system.h"

namespace trove::platform {

namespace {

// Puts one shared handler on three signals, and supplies the unlinking and the default death that
// handler ends in. Blocking is separate and works on the signal mask. block_signals saves the old
// mask in mask_before, so a second call before unblock_signals would overwrite it with the blocked
// one.
constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
sigset_t mask_before;

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : handled_signals)
        sigaddset(&set, signal_number);
    return set;
}

}  // namespace

void install_cleanup_handlers() {
    for (int signal_number : handled_signals) {
        struct sigaction current = {};
        // A SA_SIGINFO handler stays in place, since its three-argument form does not fit
        // keep_previous_handler.
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        if (current.sa_handler != SIG_DFL) {
            keep_previous_handler(signal_number, current.sa_handler);
        }
        struct sigaction action = {};
        action.sa_handler = on_cleanup_signal;
        sigemptyset(&action.sa_mask);
        // While one of the three is handled the others wait, so the clean-up is not entered twice.
        for (int other : handled_signals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal_number, &action, nullptr);
    }
}

void remove_listed(const char *name) {
    unlink(name);
}

void die_by_default(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    // Inside its own handler the signal is blocked; without this, raise would only leave it
    // pending.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
}

void block_signals() {
    sigset_t set = handled_set();
    sigprocmask(SIG_BLOCK, &set, &mask_before);
}

void unblock_signals() {
    // The kernel delivers what came meanwhile as soon as the mask lets it through.
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
}

}  // namespace trove::platform
