// The kern pairs of a legacy kern table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fontfile/gpos_kern.h"

namespace metrix {

/// The pairs of the horizontal format 0 subtables of a kern table (the Microsoft layout,
/// version 0, and Apple's, version 1.0), in font units: the subtables' values add up, or a
/// subtable marked to override replaces what came before it. Pairs with a sum of 0 are left
/// out; the rest come ordered by first, then second glyph. Only glyphs below `glyph_count`
/// take part. A damaged table gives none and its fault in `failure`.
std::vector<glyph_kern> read_kern_table(std::span<const uint8_t> kern, size_t glyph_count,
                                        std::string &failure);

}  // namespace metrix
