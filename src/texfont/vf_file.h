// The VF file of a virtual font.
#pragma once

#include <cstdint>

#include "texfont/dvi_commands.h"
#include "texfont/virtual_font.h"

namespace metrix {

/// What a VF file says about the raw font that its fonts name.
struct raw_font_info {
    uint32_t checksum = 0;
    uint32_t design_size = 10 << 20;
};

/// The VF file of `font`: preamble, one font definition per MAPFONT (with the raw font's
/// checksum and design size where the MAPFONT gives none), one packet per character,
/// postamble.
byte_string vf_bytes(const virtual_font &font, uint32_t checksum, const raw_font_info &raw);

}  // namespace metrix
