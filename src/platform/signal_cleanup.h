// Files that must not outlive an interrupted process: a temporary that an interrupt (SIGINT),
// a termination request (SIGTERM) or a hang-up (SIGHUP) would otherwise leave behind is
// removed, and the process then dies of the same signal, as it would have without us.
#pragma once

#include <string>

namespace trove::platform {

/// Removes name when one of those signals ends the process before forget_on_signal(name).
/// An ignored signal stays ignored; a handler found in place acts after the clean-up instead
/// of the default action.
void remove_on_signal(const std::string &name);
/// Takes name off the list: it has been renamed into place, removed, or handed on.
void forget_on_signal(const std::string &name);

/// Holds those signals back while it lives, so that a file is created and listed (or renamed
/// and taken off the list) as one step; a signal that came meanwhile takes effect at the end.
/// The handlers are in place from the first such step on, before its file exists.
class signals_deferred {
  public:
    signals_deferred();
    ~signals_deferred();
    signals_deferred(const signals_deferred &) = delete;
    signals_deferred &operator=(const signals_deferred &) = delete;
};

/// Holds those signals back for the whole process while it lives, whichever copy of this module
/// handles them and whatever it defers: a step over several files (outputs renamed into place,
/// then the database that lists them) is done whole, and a signal that came meanwhile takes
/// effect at the end. Also installs the handlers, so that the signal then cleans up.
class signals_blocked {
  public:
    signals_blocked();
    ~signals_blocked();
    signals_blocked(const signals_blocked &) = delete;
    signals_blocked &operator=(const signals_blocked &) = delete;
};

}  // namespace trove::platform
