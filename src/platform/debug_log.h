// Diagnostics meant for a developer watching the system's debug output, never the console.
#pragma once

#include "platform/printf_format.h"

namespace trove::platform {

/// Formats printf-style into at most 1000 bytes and hands the text to the system's debug
/// output (the system log at debug level on POSIX).
void debug_print(const char *format, ...) TRV_PRINTF_FORMAT(1, 2);
/// Hands a finished text to the system's debug output (one file per platform).
void debug_write(const char *text);

}  // namespace trove::platform
