// What the GSUB and GPOS tables share: the choice of a feature's lookups, lookups with their
// extension subtables, coverage and class definition tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fontfile/table_reader.h"

namespace metrix {

/// A language system: script and language tags of four bytes. An empty script stands for latn
/// where the table has it, else DFLT; an empty language for the script's default one.
struct language_choice {
    std::string script;
    std::string language;
};

/// A tag as a user types it: without the blanks that pad it to four bytes.
std::string tag_text(std::string tag);

/// The lookups of feature `tag` ("liga", "kern") in the chosen language system (a script the
/// table lacks falls back to DFLT, a language it lacks to the script's default one, as a
/// shaper does): distinct, in lookup order. None when that language system has no such
/// feature (or the table has none). Marks `table` damaged on a fault.
std::optional<std::vector<uint16_t>> feature_lookups(table_reader &table, std::string_view tag,
                                                     const language_choice &language = {});

/// The tag of feature `index` of the feature list at `list`; none, marking the table damaged,
/// for an index beyond the list.
std::optional<std::string> feature_tag(table_reader &table, size_t list, uint16_t index);
/// The lookup indices of feature `index` (below the list's count) of the feature list at `list`.
std::vector<uint16_t> feature_lookup_indices(table_reader &table, size_t list, uint16_t index);

/// Whether the table has the chosen language system itself, without falling back.
bool has_language_system(table_reader &table, const language_choice &language);

/// The type of lookup `index`; for an extension lookup (type `extension_type`) the type that
/// its first subtable holds. 0 where the table is damaged.
uint16_t lookup_type(table_reader &table, uint16_t index, uint16_t extension_type);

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

/// The sets of the subtable at `at` whose format 1 gives a coverage offset, a count and an
/// offset of a set for each coverage index (a ligature or alternate substitution): each
/// covered glyph with its set's position, in coverage order, those of null offsets left out.
/// Marks `table` damaged with `format_fault` for another format, with `offsets` named for
/// offsets beyond the table.
std::vector<std::pair<uint16_t, size_t>> coverage_sets(table_reader &table, size_t at,
                                                       const char *format_fault,
                                                       const char *offsets);

/// The class of every glyph below `glyph_count` by the class definition table at `at`
/// (0 where it assigns none). A class is checked to be below `class_limit`; ranges out of
/// order or overlapping are damage.
std::vector<uint16_t> glyph_classes(table_reader &table, size_t at, size_t glyph_count,
                                    uint32_t class_limit);

/// The position that the 16-bit offset at `field` gives from `base`; none for a null offset.
std::optional<size_t> offset16(table_reader &table, size_t base, size_t field);

}  // namespace metrix
