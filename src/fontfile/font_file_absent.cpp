// Font files in a build without FreeType: none can be read.
#include "fontfile/font_file.h"
#include "fontfile/font_program.h"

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

font_program_facts read_font_program(std::span<const uint8_t>, std::string_view) {
    font_program_facts facts;
    facts.readable = false;
    facts.error = "this build reads no font programs (it was built without FreeType)";
    return facts;
}

}  // namespace metrix
