// The sfnt table directory: 12 bytes of header, then 16 bytes a table.
#include "fontfile/sfnt_tables.h"

#include "fontfile/table_reader.h"

namespace metrix {

// A tag the directory does not list leaves both `found` false and `error` empty, which tells a
// missing table from a damaged file.
sfnt_table_lookup find_sfnt_table(std::span<const uint8_t> font, const char (&tag)[5]) {
    table_reader in(font);
    sfnt_table_lookup lookup;
    uint16_t count = in.u16(4);
    if (!in.holds(12, count, 16, "the table directory")) {
        lookup.error = "its table directory is cut short";
        return lookup;
    }
    for (size_t entry = 12; entry < 12 + size_t{count} * 16; entry += 16) {
        if (!in.tag_is(entry, tag))
            continue;
        uint32_t offset = in.u32(entry + 8), length = in.u32(entry + 12);
        // Subtracting keeps the test free of overflow: offset 0xFFFFFFF0 plus length 0x20 would
        // wrap to 0x10 in 32 bits and pass.
        if (offset > font.size() || length > font.size() - offset) {
            lookup.error = std::string("its ") + tag + " table lies beyond the end of the file";
            return lookup;
        }
        lookup.found = true;
        lookup.bytes = font.subspan(offset, length);
        return lookup;
    }
    return lookup;
}

}  // namespace metrix
