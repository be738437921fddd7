// PostScript names of fonts, as a font-map line and a printer's PostScript take them.
#pragma once

#include <string>
#include <string_view>

namespace metrix {

/// Whether `text` is one word of printable ASCII without the PostScript delimiters
/// ( ) < > [ ] { } / %, as a font's PostScript name is.
bool is_postscript_name(std::string_view text);

/// `text` made one: each other byte becomes "-", and an empty text "-".
std::string as_postscript_name(std::string_view text);

}  // namespace metrix
