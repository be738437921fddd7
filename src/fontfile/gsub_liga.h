// The two-glyph ligatures of a GSUB table's feature liga.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace metrix {

class table_reader;

/// first + second gives ligature (glyph indices).
struct glyph_ligature {
    uint16_t first = 0, second = 0, ligature = 0;
    friend bool operator==(const glyph_ligature &, const glyph_ligature &) = default;
};

/// The ligatures of two components that feature liga substitutes (lookup type 4, also inside
/// type 7 extensions; script latn else DFLT, default language system): in lookup order, then
/// the first glyph's coverage order, each pair once (the first wins, as for a shaper). Glyphs
/// from `glyph_count` on are left out. A damaged table gives none and its fault in `failure`.
std::vector<glyph_ligature> read_liga(std::span<const uint8_t> gsub, size_t glyph_count,
                                      std::string &failure);

/// The two-component ligatures of the GSUB lookups `lookups` (in lookup order), as read_liga
/// gives those of liga's; lookups of other types give none. Marks `table` damaged on a fault.
std::vector<glyph_ligature> read_ligatures(table_reader &table,
                                           const std::vector<uint16_t> &lookups,
                                           size_t glyph_count);

}  // namespace metrix
