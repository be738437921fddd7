// Font files: the bytes are an OpenType or TrueType file, read through FreeType into the AFM
// items it stands for, which are then written as AFM text; read again with the boxes deferred,
// every box is asked for.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/font_file.h"
#include "fontfile/font_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    metrix::font_file_result result = metrix::read_font_bytes(std::span(data, size), "fuzz.otf");
    if (result.metrics)
        metrix::afm_text(*result.metrics);
    metrix::font_file_result deferred =
        metrix::read_font_deferring_boxes(std::vector<uint8_t>(data, data + size), "fuzz.otf");
    if (deferred.boxes) {
        std::string warning;
        for (size_t i = 0; i < deferred.metrics->glyphs.size(); ++i)
            deferred.boxes->box(i, warning);
    }
    return 0;
}
