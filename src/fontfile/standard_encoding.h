// Adobe StandardEncoding: the codes of the glyph names it encodes.
#pragma once

#include <string_view>

namespace metrix {

/// The code of `name` in Adobe StandardEncoding, -1 where it has none.
int standard_encoding_code(std::string_view name);

}  // namespace metrix
