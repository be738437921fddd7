// Font files: the bytes are an OpenType or TrueType file, read through FreeType into the AFM
// items it stands for, which are then written as AFM text; read again with the boxes deferred,
// every box is asked for. As the converter without an encoding does, the kerns of the glyphs
// with a code of their own are asked for; the features smcp and onum are turned on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/font_file.h"
#include "fontfile/font_metrics.h"

namespace {

std::vector<bool> coded(const std::vector<metrix::afm_glyph> &glyphs) {
    std::vector<bool> chosen(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        chosen[i] = glyphs[i].code >= 0 && glyphs[i].code < 256;
    return chosen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    metrix::feature_request request;
    request.features = {"smcp", "onum"};
    metrix::font_file_result result =
        metrix::read_font_bytes(std::span(data, size), "fuzz.otf", request, coded);
    if (result.metrics)
        metrix::afm_text(*result.metrics);
    metrix::font_file_result deferred = metrix::read_font_deferring_boxes(
        std::vector<uint8_t>(data, data + size), "fuzz.otf", request, coded);
    if (deferred.boxes) {
        std::string warning;
        for (size_t i = 0; i < deferred.metrics->glyphs.size(); ++i)
            deferred.boxes->box(i, warning);
    }
    return 0;
}
