// The glyphs of a font file whose kerns can reach an output: a font's class kerning may pair
// every glyph with every other, while at most 256 characters take codes.
#pragma once

#include <vector>

#include "fontfile/font_metrics.h"

namespace metrix {

/// For each C line, whether its kerns can reach the virtual font: a character with a raw code
/// (named by the PostScript encoding, read now when there is one, or else at a code of its
/// own), or with -V a capital whose kerns the small capital of one carries. For read_font_file.
std::vector<bool> kerned_glyphs(const std::vector<afm_glyph> &glyphs);

}  // namespace metrix
