// trove get: a URL (or a local file) fetched into FILE or onto standard output, by the
// method a user chooses.
#ifdef _WIN32
#include <io.h>
// Downloads one URL and tells by the exit status how it went. parse_get_options fills a
// get_options from the arguments, and cmd_get hands its fields to the library, which writes a file
// or returns the text to print. The library reports back through two plain function pointers, so
// the collected messages and the mark that progress was drawn live in file-level variables, which
// cmd_get reads once the transfer is over.
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "trove/url.h"

namespace {

// url and file point into argv; an empty proxy_host means that no proxy was given.
struct get_options {
    int32_t method = URL_METHOD_WININET;
    std::string proxy_host;
    int32_t proxy_port = 0;
    bool ask = false;
    const char *url = nullptr;
    const char *file = nullptr;
};

// Tells cmd_get that the cursor still stands on a progress line, which needs a newline before
// anything else.
bool progress_shown = false;
/// The library's messages, shown only when the download fails: they tell what was tried.
std::string logged;

void log_message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // A longer message is cut to 4095 characters, as vsnprintf keeps room for the terminating
    // null.
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logged += text;
}

// The carriage return puts each report over the one before.
void progress_to_stderr(int32_t received, int32_t total) {
    std::fprintf(stderr, "\r%10ld/%10ld", static_cast<long>(received), static_cast<long>(total));
    progress_shown = true;
}

bool parse_method(const char *text, int32_t &method) {
    static const struct {
        const char *name;
        int32_t method;
    } methods[] = {{"inet", URL_METHOD_WININET},
                   {"direct", URL_METHOD_DIRECT},
                   {"proxy", URL_METHOD_PROXY},
                   {"none", URL_METHOD_NONE}};
    for (const auto &m : methods) {
        if (std::strcmp(text, m.name) == 0) {
            method = m.method;
            return true;
        }
    }
    return false;
}

// The last colon splits the text, so a host may hold colons itself: `[::1]:8080` gives `[::1]` and
// 8080. options changes only when both parts are sound.
bool parse_proxy(const char *text, get_options &options) {
    const char *colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text) {
        return false;
    }
    char *end = nullptr;
    long port = std::strtol(colon + 1, &end, 10);
    // Refuses a port without digits or with trailing characters; a number too big for long comes
    // back as LONG_MAX and fails the range check.
    if (end == colon + 1 || *end != '\0' || port < 1 || port > 65535) {
        return false;
    }
    options.proxy_host.assign(text, colon);
    options.proxy_port = static_cast<int32_t>(port);
    return true;
}

/// The value of an option given as "--name VALUE" or "--name=VALUE", or null.
const char *option_value(int argc, char **argv, int &i, const char *name) {
    size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) {
        return nullptr;
    }
    if (argv[i][length] == '=') {
        return argv[i] + length + 1;
    }
    // Moves the caller's i to the value, so its loop steps past both. With no argument left the
    // result is null, and the caller reports a missing value.
    if (argv[i][length] == '\0' && i + 1 < argc) {
        return argv[++i];
    }
    return nullptr;
}

/// -1 when the options are sound, else the usage error's status.
int parse_get_options(int argc, char **argv, get_options &options) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const char *value;
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else if (std::strcmp(argv[i], "--ask") == 0) {
            options.ask = true;
        } else if ((value = option_value(argc, argv, i, "--method")) != nullptr) {
            if (!parse_method(value, options.method)) {
                return usage_error("get: unknown method `%s' (inet, direct, proxy or none)", value);
            }
        } else if ((value = option_value(argc, argv, i, "--proxy")) != nullptr) {
            if (!parse_proxy(value, options)) {
                return usage_error("get: --proxy needs HOST:PORT, not `%s'", value);
            }
        } else {
            return usage_error("get: unknown option or missing value `%s'", argv[i]);
        }
    }
    if (i == argc || argc - i > 2) {
        return usage_error("get: give a URL and at most one FILE");
    }
    // Checked after the loop, so --method and --proxy may come in either order.
    if (options.method == URL_METHOD_PROXY && options.proxy_host.empty()) {
        return usage_error("get: --method proxy needs --proxy HOST:PORT");
    }
    options.url = argv[i];
    options.file = i + 1 < argc ? argv[i + 1] : nullptr;
    return -1;
}

}  // namespace

int cmd_get(int argc, char **argv) {
    get_options options;
    int status = parse_get_options(argc, argv, options);
    if (status >= 0) {
        return status;
    }
    url_progress_fn progress = isatty(STDERR_FILENO) ? progress_to_stderr : nullptr;
    const trv_credentials *asker = options.ask ? trv_terminal_credentials() : nullptr;
    // Borrows the string inside options, which outlives both calls below.
    const char *proxy = options.proxy_host.empty() ? nullptr : options.proxy_host.c_str();
    bool ok;
    if (options.file != nullptr) {
        ok = get_url_to_file(options.url, options.file, 0, log_message, progress, asker,
                             options.method, proxy, options.proxy_port) == 0;
    } else {
        char *text = get_url_to_string(options.url, log_message, progress, asker, options.method,
                                       proxy, options.proxy_port);
        ok = text != nullptr;
        if (ok) {
            std::fputs(text, stdout);
        }
        // free accepts the null of a failed fetch.
        std::free(text);
    }
    if (progress_shown) {
        std::fputc('\n', stderr);
    }
    if (!ok) {
        std::fputs(logged.c_str(), stderr);
    }
    return ok ? 0 : 1;
}
