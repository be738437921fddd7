// The property-list parser: a PL file (a TFM file as text) or a VPL file (a virtual font as
// text), in the syntax of TeX's font tools, read into the virtual font that the VF and TFM
// writers take.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texfont/pl_scanner.h"
#include "texfont/virtual_font.h"

namespace metrix {

struct pl_result {
    std::optional<virtual_font> font;  ///< none after a fatal error
    std::vector<pl_message> warnings;
    std::optional<pl_message> error;  ///< the fatal error, when there is one
};

/// Parses `text`. Names of properties may be in either case; a COMMENT may stand wherever a
/// property may. A character labelled twice in the LIGTABLE keeps its later program (with a
/// warning). Fatal: anything that is not the syntax, a STOP or SKIP that follows no LIG or KRN,
/// a value of 16 design sizes or more, a ligature cycle, a lig/kern step, NEXTLARGER or VARCHAR
/// that names a character the file lacks, and a character with two of a lig/kern program,
/// NEXTLARGER and VARCHAR.
pl_result read_property_list(std::string_view text, pl_kind kind);

}  // namespace metrix
