// What the property-list parser checks once the whole file is read: what TeX would refuse to
// load, or would loop on, though every property was well formed.
#pragma once

#include <array>
#include <vector>

#include "texfont/pl_scanner.h"
#include "texfont/virtual_font.h"

namespace metrix {

/// Where the parser read what the checks may complain about.
struct pl_places {
    std::vector<pl_position> items;  ///< of each LIGTABLE item
    std::array<pl_position, 256> next_larger{}, varchar{};
    std::array<pl_position, 257> label{};  ///< of each code's LABEL; 256: the boundary's
};

/// Throws pl_failure for the first fault: a lig/kern step, NEXTLARGER or VARCHAR naming a
/// character that the font lacks; a character with two of a lig/kern program, NEXTLARGER and
/// VARCHAR; a NEXTLARGER chain that comes back; a SKIP beyond the last instruction; a
/// ligature cycle.
void check_parsed_font(const virtual_font &font, const pl_places &at);

}  // namespace metrix
