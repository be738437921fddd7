// The glyph names of a PostScript encoding file: "/Name [ /glyph ... ] def".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doctor {

struct encoding_glyphs {
    std::string error;               ///< why the text is no encoding; empty when it is one
    std::vector<std::string> names;  ///< every name but .notdef, once each, in vector order
    std::vector<std::string> slots;  ///< the vector's names by code, .notdef included
};

encoding_glyphs read_encoding_glyphs(std::string_view text);

}  // namespace doctor
