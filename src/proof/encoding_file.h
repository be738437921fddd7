// PostScript encoding files: a named vector of 256 glyph names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace metrix {

struct encoding_vector_file {
    std::string name;                     ///< the vector's name, without its "/"
    std::array<std::string, 256> glyphs;  ///< by code; ".notdef" where the file says so
};

/// Reads `text`: "/Name [ /glyph ... ] def", "%" comments. None, with `error` set, when the
/// vector is not closed or holds other than 256 names.
std::optional<encoding_vector_file> parse_encoding_file(std::string_view text, std::string &error);

}  // namespace metrix
