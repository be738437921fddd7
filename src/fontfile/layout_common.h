// What the GSUB and GPOS tables share: the choice of a feature's lookups, lookups with their
// extension subtables, coverage and class definition tables.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fontfile/table_reader.h"

namespace metrix {

/// The lookups of feature `tag` ("liga", "kern") in the default language system of script
/// latn, or of DFLT when the font has no latn: distinct, in lookup order. None when that
/// language system has no such feature (or the table has none). Marks `table` damaged on a
/// fault.
std::optional<std::vector<uint16_t>> feature_lookups(table_reader &table, const char (&tag)[5]);

/// The subtables (positions in the table) of lookup `index` that have lookup type `type`,
/// those inside extension subtables (lookup type `extension_type`) included, in order.
std::vector<size_t> lookup_subtables(table_reader &table, uint16_t index, uint16_t type,
                                     uint16_t extension_type);

/// The glyphs below `glyph_count` of the coverage table at `at`, each with its coverage index,
/// in coverage order. A coverage index is checked to be below `index_limit`; ranges out of
/// order or overlapping are damage.
std::vector<std::pair<uint16_t, uint16_t>> coverage_glyphs(table_reader &table, size_t at,
                                                           uint32_t index_limit,
                                                           size_t glyph_count = 0x10000);

/// The class of every glyph below `glyph_count` by the class definition table at `at`
/// (0 where it assigns none). A class is checked to be below `class_limit`; ranges out of
/// order or overlapping are damage.
std::vector<uint16_t> glyph_classes(table_reader &table, size_t at, size_t glyph_count,
                                    uint32_t class_limit);

/// The position that the 16-bit offset at `field` gives from `base`; none for a null offset.
std::optional<size_t> offset16(table_reader &table, size_t base, size_t field);

}  // namespace metrix
