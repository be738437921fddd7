// Font files in a build without FreeType: none can be read.
#include "fontfile/font_file.h"

namespace metrix {

font_file_result read_font_bytes(std::span<const uint8_t>, std::string_view name) {
    font_file_result result;
    result.error = "! this build of metrix reads no font files (it was built without FreeType): " +
                   std::string(name) + "; convert an AFM file instead";
    return result;
}

font_file_result read_font_deferring_boxes(std::vector<uint8_t> bytes, std::string_view name) {
    return read_font_bytes(bytes, name);
}

}  // namespace metrix
