#include "platform/debug_log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>

namespace trove::platform {

void debug_print(const char *format, ...) {
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    syslog(LOG_USER | LOG_DEBUG, "%s", text);
}

}  // namespace trove::platform
