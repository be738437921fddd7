// The Type 1 font program that a CFF-flavoured OpenType font file stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fontfile/type1_font.h"

namespace metrix {

/// What a font file gave: nothing for a font without a CFF table (TrueType outlines), else
/// the Type 1 font of its CFF font and that font's PostScript name, or the fatal error.
struct cff_type1_result {
    bool cff = false;
    std::string ps_name;
    type1_font_result program;
};

/// Reads the font file's CFF, head, hhea and hmtx tables; `shown` names it in messages.
cff_type1_result type1_of_font_file(std::span<const uint8_t> bytes, std::string_view shown);

}  // namespace metrix
