// The exported C functions of the downloads.
#include "trove/url.h"
#include "url/credentials.h"
#include "url/download.h"

extern "C" {

TRV_API const trv_credentials *trv_terminal_credentials(void) {
    return trove::terminal_credentials();
}

// A null url or local_file gives 1 before any download starts. The log and progress functions,
// module and proxy values are passed on unchecked, and the reserved argument is ignored.
TRV_API int32_t get_url_to_file(const char *url, const char *local_file, uint32_t /*reserved*/,
                                url_log_fn log, url_progress_fn progress,
                                const trv_credentials *module, int32_t method,
                                const char *proxy_host, int32_t proxy_port) {
    if (url == nullptr || local_file == nullptr) {
        return 1;
    }
    return trove::get_url_to_file(url, local_file, log, progress, module, method, proxy_host,
                                  proxy_port);
}

// Here a null url gives a null result, as there is no status code to return. The other arguments
// are passed on as they came.
TRV_API char *get_url_to_string(const char *url, url_log_fn log, url_progress_fn progress,
                                const trv_credentials *module, int32_t method,
                                const char *proxy_host, int32_t proxy_port) {
    if (url == nullptr) {
        return nullptr;
    }
    return trove::get_url_to_string(url, log, progress, module, method, proxy_host, proxy_port);
}

}  // extern "C"
