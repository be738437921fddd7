// Font-map lines as printer drivers read them, and the map files along the font-map path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

/// One map line: `tfm ps_name "special" <encoding <font_file`.
struct map_entry {
    std::string tfm, ps_name;
    std::string special;           ///< the PostScript between the quotes
    std::string encoding_file;     ///< named with "<" (or "<[") and ending in ".enc"
    std::string font_file;         ///< named with "<" or "<<", any other name
    std::string line;              ///< the whole line as written
    std::string map_file;          ///< where it was read
    double slant = 0, extend = 1;  ///< from "X SlantFont" and "X ExtendFont" in the special
};

/// The entry of `line`, none for a comment, a blank line or a line without a TFM name.
std::optional<map_entry> parse_map_line(std::string_view line);

/// The map files along the font-map path (the files ending in ".map" of its directories,
/// the subdirectories too of an element ending in "//"), in the order of the path.
std::vector<std::string> map_files_along(std::string_view path);

/// Every entry for `tfm` in `files`, in order. Unreadable files are left out.
std::vector<map_entry> map_entries_for(std::string_view tfm, const std::vector<std::string> &files);

}  // namespace metrix
