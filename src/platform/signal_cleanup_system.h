// What the clean-up on signals leaves to each platform's file, and what it offers that file.
#pragma once

namespace trove::platform {

/// The handler the platform puts on each signal it handles.
void on_cleanup_signal(int signal_number);
/// Keeps the handler a signal had before ours (another copy of this module's): it acts after
/// the clean-up in place of the default action.
void keep_previous_handler(int signal_number, void (*handler)(int));

/// Per platform: puts on_cleanup_signal on the signals, leaving an ignored one ignored.
void install_cleanup_handlers();
/// Per platform, safe in a signal handler: removes one listed file.
void remove_listed(const char *name);
/// Per platform: the signal's default action, which ends the process.
void die_by_default(int signal_number);

/// Per platform: holds the signals back for the process, and lets the held ones act.
void block_signals();
void unblock_signals();

}  // namespace trove::platform
