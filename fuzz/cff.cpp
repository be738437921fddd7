// CFF fonts: the bytes are a CFF table, read with its charset and dictionaries; every glyph's
// Type 2 charstring is run and the whole font written as a Type 1 program.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fontfile/cff.h"
#include "fontfile/type1_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    metrix::cff_result read = metrix::read_cff(std::span(data, size));
    if (!read.font)
        return 0;
    std::vector<uint16_t> advances(read.font->charstrings.size(), 500);
    metrix::write_type1_font(*read.font, advances, 1000, "fuzz.otf");
    return 0;
}
