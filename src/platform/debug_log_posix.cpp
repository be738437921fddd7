// Debug output on POSIX: the system log at debug level.
#include <syslog.h>

#include "platform/debug_log.h"

namespace trove::platform {

void debug_write(const char *text) {
    syslog(LOG_USER | LOG_DEBUG, "%s", text);
}

}  // namespace trove::platform
