// The layout tables of font files, alone: the first byte chooses the reader (GPOS kern, GSUB
// liga and features, the legacy kern table), the next two give the font's number of glyphs,
// the rest is the table. The GSUB and GPOS tables are described as --info describes them, too.
// As for the converter, the kerns of 256 glyphs at most are asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/gpos_kern.h"
#include "fontfile/gsub_features.h"
#include "fontfile/gsub_liga.h"
#include "fontfile/kern_table.h"
#include "fontfile/layout_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    std::span<const uint8_t> table(data + 3, size - 3);
    size_t glyph_count = size_t{data[1]} << 8 | data[2];
    std::string failure;
    switch (data[0] % 3) {
        case 0: {
            std::vector<bool> chosen(glyph_count, false);
            const size_t step = std::max<size_t>(1, glyph_count / 256);
            for (size_t g = 0; g < glyph_count; g += step)
                chosen[g] = true;
            metrix::read_gpos_kern(table, glyph_count, failure, {}, &chosen);
            metrix::read_gpos_kern(table, glyph_count, failure, {"latn", "DEU "}, &chosen);
            metrix::describe_layout(table, 9);
            break;
        }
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
