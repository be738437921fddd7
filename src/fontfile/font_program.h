// What a font program (Type 1 .pfb, .pfa or .t1, OpenType, TrueType) says to a check of an
// installed font: the names of its glyphs and the embedding permission of its licence.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

struct font_program_facts {
    /// False where this build or machine cannot read font programs; `error` says why.
    bool readable = true;
    /// Why the bytes are no font program this build reads; empty when they are one.
    std::string error;
    /// The glyphs' names as a conversion names them (.notdef left out).
    std::vector<std::string> glyph_names;
    /// OS/2 fsType; for Type 1 the FSType of its FontInfo; 0 when the font has none.
    uint16_t fs_type = 0;
};

/// Reads the font program `name` from its bytes.
font_program_facts read_font_program(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace metrix
