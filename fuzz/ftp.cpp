// FTP replies: the first part of the input (up to a NUL) is what the control connection
// receives, the next parts what the data connections receive; the file is read to the end.
#include <cstddef>
#include <cstdint>

#include "fake_server.h"
#include "memory_file.h"
#include "trove/url.h"
#include "url/ftp_stream.h"
#include "url/url_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    fuzz::fake_server server(fuzz::split_parts(input, 4));
    {
        auto stream = trove::open_url_stream("ftp://fuzz.example/fonts/x.tfm", nullptr,
                                             URL_METHOD_DIRECT, nullptr, 0);
        char buffer[512];
        while (stream && stream->read(buffer, sizeof buffer) > 0) {
        }
    }
    // The control connection is kept for the next name: each input starts without one.
    trove::ftp_forget_control();
    return 0;
}
