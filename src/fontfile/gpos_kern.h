// The pair kerning of a GPOS table's feature kern, as a shaper applies it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/layout_common.h"

namespace metrix {

/// A kern pair in font units.
struct glyph_kern {
    uint16_t first = 0, second = 0;
    int32_t amount = 0;
    friend bool operator==(const glyph_kern &, const glyph_kern &) = default;
};

/// What feature kern gives.
struct gpos_kerns {
    bool has_feature = false;  ///< the language system has feature kern
    std::vector<glyph_kern> pairs;
};

/// The pair adjustments of feature kern (lookup type 2, formats 1 and 2, also inside type 9
/// extensions; script latn else DFLT, default language system): the first glyph's XAdvance.
/// Within a lookup the first subtable that applies to a pair decides (a class subtable applies
/// to every pair whose first glyph it covers); the lookups' values add up. Pairs with a sum of
/// 0 are left out; the rest come ordered by first, then second glyph. Only glyphs below
/// `glyph_count` take part, and with `chosen` only those it marks: a class subtable pairs every
/// glyph of one class with every glyph of another. A damaged table gives nothing and its fault
/// in `failure`. `language` chooses another language system than the default one.
gpos_kerns read_gpos_kern(std::span<const uint8_t> gpos, size_t glyph_count, std::string &failure,
                          const language_choice &language = {},
                          const std::vector<bool> *chosen = nullptr);

}  // namespace metrix
