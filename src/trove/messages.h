// The library's message forms and the process-wide names and debug flags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/printf_format.h"
#include "trove/trove.h"

namespace trove {

/// Debug flags from TROVE_DEBUG; only the low byte is tested.
extern uint32_t trv_debug;
/// The executable's file name as stored on disk; opens every fatal message.
extern std::string trv_invocation_name;
/// The client's name ("metrix"); qualifies configuration variables.
extern std::string trv_program_name;

inline bool trv_debugging(uint32_t flag) {
    return (trv_debug & 0xff & flag) != 0;
}

/// "<invocation>: fatal: " + text + ".\n" on stderr, exit status 1.
[[noreturn]] void trv_fatal(const char *format, ...) TRV_PRINTF_FORMAT(1, 2);
/// When set, runs after a fatal message in place of ending the program and must not return:
/// a caller that hands the library many inputs in one process (a fuzz target) unwinds to
/// itself.
extern void (*trv_fatal_hook)();
/// "warning: " + text + ".\n" on stderr, flushed; the program goes on.
void trv_warning(const char *format, ...) TRV_PRINTF_FORMAT(1, 2);
/// "trvdebug:" + text on stderr, flushed; callers test the debug bit first.
void trv_trace(const char *format, ...) TRV_PRINTF_FORMAT(1, 2);
/// Stops the program for a condition that only a programming error can break: prints
/// "<module>: assertion failed: <condition>" and aborts.
[[noreturn]] void trv_assertion_failed(const char *module, const char *condition);

}  // namespace trove

#define TRV_ASSERT(module, cond) ((cond) ? (void)0 : ::trove::trv_assertion_failed(module, #cond))
