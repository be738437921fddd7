// What the proof takes from a raw font's map line: its fields as the doctor's checks read
// them, the map file it came from, and the transformation its PostScript asks for.
#pragma once

#include <string>
#include <string_view>

#include "doctor/map_line.h"

namespace metrix {

struct map_entry {
    doctor::map_line line;
    std::string map_file;          ///< where it was read
    double slant = 0, extend = 1;  ///< from "X SlantFont" and "X ExtendFont" between quotes

    const std::string &ps_name() const { return line.ps_name; }
    std::string encoding_file() const { return line.encodings.empty() ? "" : line.encodings[0]; }
    std::string font_file() const { return line.programs.empty() ? "" : line.programs[0]; }
};

/// `entry`'s slant and extend from the PostScript between the quotes of its line.
void read_transform(map_entry &entry);

}  // namespace metrix
