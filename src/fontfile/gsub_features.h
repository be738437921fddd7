// The GSUB features a user turns on: which glyph each glyph becomes, and the ligatures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/gsub_liga.h"
#include "fontfile/layout_common.h"

namespace metrix {

/// The layout features a conversion asks for (-f, -l).
struct feature_request {
    /// The GSUB features turned on (tags of four bytes), liga and kern apart.
    std::vector<std::string> features;
    bool liga = true;  ///< the two-glyph ligatures of liga
    bool kern = true;  ///< the pair kerns of GPOS kern (or of the kern table)
    language_choice language;
};

/// A feature whose lookups a TFM cannot express, with those lookups' types.
struct left_out_feature {
    std::string tag;
    std::vector<uint16_t> lookup_types;  ///< distinct, in lookup order; extensions resolved
    friend bool operator==(const left_out_feature &, const left_out_feature &) = default;
};

/// What the request gives.
struct gsub_result {
    /// For each glyph below the glyph count the glyph that draws it once the single (type 1)
    /// and alternate (type 3, first alternate) lookups of the features have applied, in
    /// lookup-list order; the glyph itself where none applies.
    std::vector<uint16_t> substitute;
    /// The two-glyph ligatures (type 4) of liga and the features, as read_liga gives them.
    std::vector<glyph_ligature> ligatures;
    std::vector<std::string> absent;         ///< features the language system lacks
    std::vector<left_out_feature> left_out;  ///< features with lookups of other types
    std::string failure;                     ///< the fault of a damaged table; then no result
};

/// Applies the request to the GSUB table `gsub` of a font of `glyph_count` glyphs. Extension
/// lookups (type 7) count as the type they hold. A damaged table gives the identity and no
/// ligatures, with its fault.
gsub_result read_gsub_features(std::span<const uint8_t> gsub, size_t glyph_count,
                               const feature_request &request);

/// The warnings of `result` for the font file `name`: each absent feature, each feature with
/// lookups left out.
std::vector<std::string> feature_warnings(const gsub_result &result, const feature_request &request,
                                          const std::string &name);

/// The warning that layout table `table_name` (GSUB, GPOS) of the font file `name` lacks the
/// language system that -l chose, saying what is used instead; empty when it has it, or when
/// the table is absent or damaged (its reader tells).
std::string language_warning(std::span<const uint8_t> table, const char *table_name,
                             const language_choice &language, const std::string &name);

/// A lookup type's name as a user reads it ("single", "chained context"); `gpos` for GPOS's.
std::string lookup_type_name(uint16_t type, bool gpos);

}  // namespace metrix
