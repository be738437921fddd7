// The standard strings of CFF.
#pragma once

#include <string_view>

namespace metrix {

/// Number of the standard strings; a string id from here on indexes the font's String INDEX.
inline constexpr unsigned cff_standard_string_count = 391;

/// The standard string of string id `sid`, empty for an id of the font's own strings.
std::string_view cff_standard_string(unsigned sid);

}  // namespace metrix
