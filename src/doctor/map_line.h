// Lines of font-map files, as the drivers read them: the TFM name, the PostScript name, the
// PostScript operators in quotes, and the files named with "<" (an encoding or a font
// program), "<<" (a font program included whole) or "<[" (an encoding).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doctor {

struct map_line {
    std::string text;  ///< the line without surrounding blanks
    std::string tfm_name;
    std::string ps_name;  ///< empty when the line gives none
    std::vector<std::string> encodings;
    std::vector<std::string> programs;
};

/// The line's fields; none for a blank line or a comment (first character one of "%#*;").
std::optional<map_line> parse_map_line(std::string_view line);

}  // namespace doctor
