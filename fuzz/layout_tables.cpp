// The layout tables of font files, alone: the first byte chooses the reader (GPOS kern, GSUB
// liga, the legacy kern table) and the font's number of glyphs, the rest is the table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fontfile/gpos_kern.h"
#include "fontfile/gsub_liga.h"
#include "fontfile/kern_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::span<const uint8_t> table(data + 1, size - 1);
    size_t glyph_count = data[0] / 3 * 8;
    std::string failure;
    switch (data[0] % 3) {
        case 0:
            metrix::read_gpos_kern(table, glyph_count, failure);
            break;
        case 1:
            metrix::read_liga(table, glyph_count, failure);
            break;
        default:
            metrix::read_kern_table(table, glyph_count, failure);
            break;
    }
    return 0;
}
