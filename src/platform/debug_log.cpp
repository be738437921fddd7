// Debug output: the message formatted here, handed to the system's debug output by the
// platform's file.
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>

namespace trove::platform {

void debug_print(const char *format, ...) {
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debug_write(text);
}

}  // namespace trove::platform
