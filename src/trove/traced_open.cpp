#include "trove/traced_open.h"

#include <cstdint>
#include <cstring>

#include "trove/messages.h"
#include "url/fetch.h"
#include "url/url_stream.h"

namespace trove {

namespace {

bool is_url(const char *name) {
    const size_t n = std::strlen(name);
    return (n >= 7 && std::strncmp(name, "ftp://", 6) == 0) ||
           (n >= 8 && std::strncmp(name, "http://", 7) == 0);
}

// The stream's address identifies it in both traces, so a close pairs with its open.
// The close trace takes the number before the stream is closed, but the optimiser may move
// the conversion past fclose, and GCC then warns of a use after free that reads no memory.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wuse-after-free"
unsigned long stream_identity(const std::FILE *stream) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(stream));
}
#pragma GCC diagnostic pop

/// Whether the last open failed for want of a download.
bool fetch_failed = false;

std::FILE *open_url(const char *name, const char *mode) {
    // A password in the URL is not shown.
    std::fprintf(stderr, "Downloading %s\n", url_for_display(name).c_str());
    const auto local = trv_fetch_url(name);
    if (!local) {
        fetch_failed = true;
        return nullptr;
    }
    return std::fopen(local->c_str(), mode);
}

}  // namespace

std::string trv_open_failure_text(int error) {
    return fetch_failed ? "download failed" : std::strerror(error);
}

std::string trv_name_for_message(const char *name) {
    return is_url(name) ? url_for_display(name) : std::string(name);
}

std::FILE *trv_traced_fopen(const char *name, const char *mode) {
    fetch_failed = false;
    std::FILE *stream = is_url(name) ? open_url(name, mode) : std::fopen(name, mode);
    if (trv_debugging(TRV_DEBUG_FOPEN)) {
        const std::string shown = is_url(name) ? url_for_display(name) : std::string(name);
        trv_trace("fopen(%s, %s) => 0x%lx\n", shown.c_str(), mode, stream_identity(stream));
    }
    return stream;
}

}  // namespace trove

// Defined at global scope: the library and its C interface share this one function.
TRV_API int trv_traced_fclose(std::FILE *stream) {
    const unsigned long identity = trove::stream_identity(stream);
    const int result = std::fclose(stream);
    if (trove::trv_debugging(TRV_DEBUG_FOPEN)) {
        trove::trv_trace("fclose(0x%lx) => %d\n", identity, result);
    }
    return result;
}
