// URL parsing: the input is one name, parsed as a stream parses it and shown as messages
// show it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trove/url.h"
#include "url/url_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view name(reinterpret_cast<const char *>(data), size);
    trove::url_stream stream(name, nullptr, URL_METHOD_NONE, nullptr, 0);
    trove::parse_url(stream, name);
    (void)trove::url_for_display(name);
    return 0;
}
