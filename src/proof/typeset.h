// Characters placed on the page as TeX and a printer driver place them: by TFM widths, the
// lig/kern program, and the packets of virtual fonts down to the raw fonts' glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proof/proof_fonts.h"

namespace metrix {

/// A glyph of a raw font at a point of the page (in PDF points, y upwards), at `size` points.
struct placed_glyph {
    int font = 0;
    int code = 0;
    double x = 0, y = 0, size = 0;
};
/// A rule of a VF packet: its lower left corner and its extent.
struct placed_rule {
    double x = 0, y = 0, width = 0, height = 0;
};
struct placement {
    std::vector<placed_glyph> glyphs;
    std::vector<placed_rule> rules;
};

/// A TFM dimension (a fix_word of the design size) in points for a font used at `size`.
inline double points(int32_t fix_word, double size) {
    return fix_word / 1048576.0 * size;
}

/// The width, height and depth of `code` in font `font`, as fix_words; zeros when absent.
struct char_dims {
    int32_t width = 0, height = 0, depth = 0;
    bool exists = false;
};
char_dims dims_of(const proof_font &font, int code);

/// Places character `code` of font `font` with its reference point at (x, y): a virtual
/// font's character by its packet, a raw font's as its glyph.
void place_char(const proof_fonts &fonts, int font, int code, double x, double y, double size,
                placement &out);

/// Sets `text` (its bytes are the codes) in font `font` as TeX sets a paragraph's line: each
/// word through the lig/kern program, words apart by the font's space. Returns the width;
/// the codes the font lacks are added to `missing`, and a ligature circle to `errors`.
double set_line(const proof_fonts &fonts, int font, std::string_view text, double x, double y,
                double size, placement &out, std::vector<int> &missing,
                std::vector<std::string> &errors);

}  // namespace metrix
