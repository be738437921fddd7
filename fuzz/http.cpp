// HTTP status and header lines: the parts of the input between NUL bytes are the responses
// of the connections the client opens in turn (redirections open new ones), read to the end.
#include <cstddef>
#include <cstdint>

#include "fake_server.h"
#include "memory_file.h"
#include "trove/url.h"
#include "url/url_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    fuzz::fake_server server(fuzz::split_parts(input, 24));
    auto stream = trove::open_url_stream("http://fuzz.example:8080/fonts/x.tfm", nullptr,
                                         URL_METHOD_DIRECT, nullptr, 0);
    char buffer[512];
    while (stream && stream->read(buffer, sizeof buffer) > 0) {
    }
    return 0;
}
