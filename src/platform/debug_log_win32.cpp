// Debug output on Windows: the system debugger's, seen with a debugger or DebugView.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "platform/debug_log.h"

namespace trove::platform {

void debug_print(const char *format, ...) {
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}

}  // namespace trove::platform
