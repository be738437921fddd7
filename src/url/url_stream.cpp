/*
 * Splits names into scheme, host, port and path and picks the stream class that fetches them.
 * open_url_stream checks the name, then constructs a stream; the base constructor parses the name
 * first, so the derived constructor can connect with the parts already filled in. Only a stream
 * that reports itself open reaches the caller. parse_url also serves HTTP redirections, where it
 * refills a stream already in use.
 */
#include "url/url_stream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "url/file_stream.h"
#include "url/ftp_stream.h"
#include "url/http_stream.h"
#include "url/wininet_stream.h"

namespace trove {

namespace {

/// atoi's reading of a port number, kept inside 32 bits instead of overflowing.
int32_t port_number(std::string_view text) {
    // The copy gives strtol the terminating NUL a view lacks and ends at the first character no
    // number holds: "8080/a" becomes "8080". Text without digits reads as 0, the value for no
    // port.
    std::string digits(text.substr(0, text.find_first_not_of("0123456789+- \t")));
    errno = 0;
    long value = std::strtol(digits.c_str(), nullptr, 10);
    // Where long has 32 bits, only errno shows an overflow; where it has 64, the comparisons catch
    // it.
    if (errno != 0 || value > INT32_MAX || value < INT32_MIN) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

bool begins_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

url_stream::url_stream(std::string_view name, const trv_credentials *module_, int32_t method_,
                       const char *proxy_host_, int32_t proxy_port_)
    : module(module_), method(method_) {
    parse_url(*this, name);
    if (method == URL_METHOD_PROXY) {
        if (proxy_host_ != nullptr) {
            proxy_host = proxy_host_;
        }
        proxy_port = proxy_port_;
    }
}

// Old parts are cleared first, so nothing of an earlier name survives. Credentials are left alone;
// redirect_to decides about them. The name must not point into the stream's own strings, which are
// replaced while it is still being read.
void parse_url(url_stream &stream, std::string_view name) {
    stream.length = 0;
    stream.url = std::string(name);
    stream.scheme.reset();
    stream.host.reset();
    stream.path.reset();
    stream.port = 0;
    size_t separator = name.find("://");
    if (separator == std::string_view::npos) {
        stream.path = std::string(name);
        return;
    }
    stream.scheme = std::string(name.substr(0, separator));
    std::string_view rest = name.substr(separator + 3);
    size_t host_end = rest.find_first_of(":/");
    stream.host = std::string(rest.substr(0, host_end));
    if (host_end == std::string_view::npos) {
        return;
    }
    if (rest[host_end] == ':') {
        stream.port = port_number(rest.substr(host_end + 1));
        host_end = rest.find('/', host_end);
        if (host_end == std::string_view::npos) {
            return;
        }
    }
    stream.path = std::string(rest.substr(host_end));
}

std::unique_ptr<url_stream> open_url_stream(std::string_view url, const trv_credentials *module,
                                            int32_t method, const char *proxy_host,
                                            int32_t proxy_port) {
    if (method == URL_METHOD_NONE) {
        return nullptr;
    }
    bool http = begins_with(url, "http://");
    bool ftp = !http && begins_with(url, "ftp://");
    // A line break inside a name would end the request or command line it is sent in and
    // let the rest of the name pass as commands of its own.
    if ((http || ftp) && url.find_first_of("\r\n") != std::string_view::npos) {
        return nullptr;
    }
    std::unique_ptr<url_stream> stream;
    // Names with neither prefix are read as files, whatever the method.
    if (!http && !ftp) {
        stream = std::make_unique<file_stream>(url, module, method, proxy_host, proxy_port);
    } else if (method == URL_METHOD_WININET) {
        stream = std::make_unique<wininet_stream>(url, module, method, proxy_host, proxy_port);
    } else if (method == URL_METHOD_PROXY || (method == URL_METHOD_DIRECT && http)) {
        stream = std::make_unique<http_stream>(url, module, method, proxy_host, proxy_port);
    } else if (method == URL_METHOD_DIRECT) {
        stream = std::make_unique<ftp_stream>(url, module, method, proxy_host, proxy_port);
    }
    if (stream == nullptr || !stream->is_open()) {
        return nullptr;
    }
    return stream;
}

std::string url_for_display(std::string_view url) {
    size_t separator = url.find("://");
    if (separator == std::string_view::npos) {
        return std::string(url);
    }
    size_t start = separator + 3;
    size_t at = url.find('@', start);
    size_t slash = url.find('/', start);
    // An '@' after the first slash belongs to the path, not to user information.
    if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at)) {
        return std::string(url);
    }
    size_t colon = url.find(':', start);
    // A colon after the '@' introduces a port, so there is no password to mask.
    if (colon == std::string_view::npos || colon > at) {
        return std::string(url);
    }
    return std::string(url.substr(0, colon + 1)) + "****" + std::string(url.substr(at));
}

}  // namespace trove
