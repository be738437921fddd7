// The AFM items of a font file, written as AFM text.
#include "fontfile/font_metrics.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace metrix {

namespace {

// An angle of a post table is a multiple of 1/65536: 16 decimals give it exactly, so that
// reading the text back gives the same single-precision value as converting it directly.
std::string exact_decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16f", value);
    std::string s = text;
    while (s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

void append_glyph(std::string &text, const afm_glyph &g) {
    text += "C " + std::to_string(g.code) + " ; WX " + std::to_string(g.width) + " ; N " + g.name +
            " ; B " + std::to_string(g.llx) + " " + std::to_string(g.lly) + " " +
            std::to_string(g.urx) + " " + std::to_string(g.ury) + " ;";
    for (const auto &[successor, ligature] : g.ligatures)
        text += " L " + successor + " " + ligature + " ;";
    text += "\n";
}

}  // namespace

std::string afm_text(const afm_metrics &m) {
    std::string text = "StartFontMetrics 2.0\nFontName " + m.font_name + "\n";
    if (m.italic_angle)
        text += "ItalicAngle " + exact_decimal(*m.italic_angle) + "\n";
    if (m.fixed_pitch)
        text += std::string("IsFixedPitch ") + (*m.fixed_pitch ? "true" : "false") + "\n";
    if (m.x_height)
        text += "XHeight " + std::to_string(*m.x_height) + "\n";
    text += "EncodingScheme " + m.encoding_scheme + "\n";
    text += "StartCharMetrics " + std::to_string(m.glyphs.size()) + "\n";
    for (const afm_glyph &g : m.glyphs)
        append_glyph(text, g);
    text += "EndCharMetrics\n";
    if (!m.kerns.empty()) {
        text += "StartKernData\nStartKernPairs " + std::to_string(m.kerns.size()) + "\n";
        for (const afm_kern &k : m.kerns)
            text += "KPX " + k.left + " " + k.right + " " + std::to_string(k.amount) + "\n";
        text += "EndKernPairs\nEndKernData\n";
    }
    return text + "EndFontMetrics\n";
}

int afm_units(long units, int units_per_em) {
    long long scaled = static_cast<long long>(units) * 1000;
    long long quotient = scaled / units_per_em;
    long long twice_rest = 2 * std::llabs(scaled % units_per_em);
    if (twice_rest >= units_per_em)
        quotient += scaled < 0 ? -1 : 1;
    // Only damaged fonts come near the limits; their values stay within what a line can hold.
    return static_cast<int>(std::clamp<long long>(quotient, INT_MIN, INT_MAX));
}

bool usable_glyph_name(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (is_afm_separator(c))
            return false;
    }
    return true;
}

}  // namespace metrix
