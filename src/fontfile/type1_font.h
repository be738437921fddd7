// Type 1 font programs (PFB files) of CFF fonts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/cff.h"

namespace metrix {

/// A Type 1 font program, or why none can be made.
struct type1_font_result {
    std::string pfb;                    ///< the PFB file's bytes; empty after an error
    std::string error;                  ///< fatal, beginning with "!"
    std::vector<std::string> warnings;  ///< glyphs drawn empty because their charstring is damaged
};

/// The Type 1 font of `font`: one charstring a glyph under its name, each advancing by its
/// entry of `advances` (in units of `units_per_em`); outlines, stems and the Private DICT's
/// values scaled to 1000 units per em and rounded, exact where the font has 1000 already.
/// `shown` names the font file in messages. The glyphs are converted on `threads` threads (0:
/// as many as the font's size and the machine make worth it); the bytes are the same for any.
type1_font_result write_type1_font(const cff_font &font, std::span<const uint16_t> advances,
                                   unsigned units_per_em, std::string_view shown,
                                   unsigned threads = 0);

}  // namespace metrix
