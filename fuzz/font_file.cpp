// Font files: the bytes are an OpenType or TrueType file, read through FreeType into the AFM
// items it stands for, which are then written as AFM text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "metrix/font_file.h"
#include "metrix/font_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    metrix::font_file_result result = metrix::read_font_bytes(std::span(data, size), "fuzz.otf");
    if (result.metrics)
        metrix::afm_text(*result.metrics);
    return 0;
}
