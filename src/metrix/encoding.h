// PostScript encoding files: a literal name, "[", 256 literal glyph names, "]".
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "metrix/model.h"

namespace metrix {

/// Opens an encoding file by name: the library's search for PostScript headers, unless a
/// caller that holds its encodings in memory (a fuzz target) put its own opener here.
extern std::FILE *(*open_encoding_file)(const char *name);

/// The vector of `file`, or the built-in "TeX text" with the built-in LIGKERN lines when none.
encoding_vector read_encoding(const std::optional<std::string> &file);
/// The vector of the PostScript encoding file (-p), read once: before the font when a font
/// file's kerns ask which glyphs it codes, else with the other encodings.
const encoding_vector &ps_encoding();
/// The next token of the encoding file being read; LIGKERN comments are applied as their lines
/// are read.
std::string encoding_token();
/// The built-in output vector "TeX text".
encoding_vector builtin_encoding();

}  // namespace metrix
