// PostScript names of fonts, as a font-map line and a printer's PostScript take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace metrix {

/// The longest name PostScript interpreters take.
inline constexpr size_t max_postscript_name = 127;

/// Whether `text` can stand after a "/" in PostScript, as a font's or a glyph's name: one word
/// of at most 127 printable ASCII characters without the delimiters ( ) < > [ ] { } / %.
bool is_postscript_name(std::string_view text);

/// `text` made one: each other byte becomes "-", cut at 127 bytes, and an empty text "-".
std::string as_postscript_name(std::string_view text);

}  // namespace metrix
