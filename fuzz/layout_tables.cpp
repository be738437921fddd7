// The layout tables of font files, alone: the first byte chooses the reader (GPOS kern, GSUB
// liga and features, the legacy kern table) and the font's number of glyphs, the rest is the
// table. The GSUB and GPOS tables are described as --info describes them, too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fontfile/gpos_kern.h"
#include "fontfile/gsub_features.h"
#include "fontfile/gsub_liga.h"
#include "fontfile/kern_table.h"
#include "fontfile/layout_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::span<const uint8_t> table(data + 1, size - 1);
    size_t glyph_count = data[0] / 3 * 8;
    std::string failure;
    switch (data[0] % 3) {
        case 0:
            metrix::read_gpos_kern(table, glyph_count, failure);
            metrix::read_gpos_kern(table, glyph_count, failure, {"latn", "DEU "});
            metrix::describe_layout(table, 9);
            break;
        case 1: {
            metrix::read_liga(table, glyph_count, failure);
            metrix::feature_request request;
            request.features = {"smcp", "onum", "salt", "ss01", "ss02", "ss03"};
            metrix::read_gsub_features(table, glyph_count, request);
            request.language = {"cyrl", ""};
            metrix::read_gsub_features(table, glyph_count, request);
            request.language = {"latn", "DEU "};
            metrix::read_gsub_features(table, glyph_count, request);
            metrix::describe_layout(table, 7);
            break;
        }
        default:
            metrix::read_kern_table(table, glyph_count, failure);
            break;
    }
    return 0;
}
