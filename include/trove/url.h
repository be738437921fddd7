/* trove: downloads.  The C interface of libtrove's URL retrieval.
 *
 * Names of the form http://... and ftp://... are fetched through the method the caller
 * chooses; any other name is read as a local file.  Strings returned are allocated with
 * malloc and belong to the caller. */
#ifndef TROVE_URL_H
#define TROVE_URL_H

#include <stdint.h>

#ifndef TRV_API
#if defined(_WIN32)
#define TRV_API __declspec(dllexport)
#else
#define TRV_API __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */
typedef void (*url_log_fn)(const char *format, ...);
typedef void (*url_progress_fn)(int32_t received, int32_t total);
enum url_method { URL_METHOD_WININET = 0, URL_METHOD_DIRECT = 1,
                  URL_METHOD_PROXY = 3, URL_METHOD_NONE = 4 };
/* Who asks for credentials.  On POSIX a provider: this structure.  On Windows the module
   (HMODULE, cast to this type) whose dialog templates 116 and 114 are shown, for example
   GetModuleHandleA("libtrove.dll"), which holds a pair, or else a provider as on POSIX;
   trv_terminal_credentials() asks on the console on both. */
typedef struct trv_credentials {
    /* kind: 116 for a server (HTTP 401), 114 for a proxy (407). *user and *password hold
       the current values or NULL; the provider replaces them with malloc'd strings or
       NULL. Returns 0 when confirmed, 1 when cancelled, -1 when it cannot ask. */
    int (*ask)(void *context, int kind, char **user, char **password);
    void *context;
} trv_credentials;
TRV_API const trv_credentials *trv_terminal_credentials(void);
TRV_API int32_t get_url_to_file(const char *url, const char *local_file, uint32_t reserved,
                        url_log_fn log, url_progress_fn progress,
                        const trv_credentials *module, int32_t method,
                        const char *proxy_host, int32_t proxy_port);
TRV_API char *get_url_to_string(const char *url, url_log_fn log, url_progress_fn progress,
                        const trv_credentials *module, int32_t method,
                        const char *proxy_host, int32_t proxy_port);  /* free() the result */
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* TROVE_URL_H */
