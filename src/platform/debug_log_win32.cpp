// Debug output on Windows: the system debugger's, seen with a debugger or DebugView.
#include <windows.h>

#include "platform/debug_log.h"

namespace trove::platform {

void debug_write(const char *text) {
    OutputDebugStringA(text);
}

}  // namespace trove::platform
