// The Compact Font Format (the outlines of a CFF-flavoured OpenType font): its one font's
// top DICT, Private DICT, charset, CharStrings and subroutines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fontfile/cff_dict.h"

namespace metrix {

/// The hinting values of the Private DICT, in the font's units; the arrays as absolute
/// numbers (the DICT stores them as differences).
struct cff_private {
    std::vector<double> blue_values, other_blues, family_blues, family_other_blues;
    std::vector<double> stem_snap_h, stem_snap_v;
    std::optional<double> blue_scale, blue_shift, blue_fuzz, std_hw, std_vw;
    bool force_bold = false;
    std::optional<int> language_group;
    double default_width = 0, nominal_width = 0;
    std::vector<cff_bytes> subrs;  ///< the local subroutines
};

/// The font's names and descriptive values from the top DICT (strings empty when absent).
struct cff_top {
    std::string version, notice, copyright, full_name, family_name, weight;
    bool fixed_pitch = false;
    double italic_angle = 0, underline_position = -100, underline_thickness = 50;
    std::array<double, 6> font_matrix{0.001, 0, 0, 0.001, 0, 0};
    std::array<double, 4> font_bbox{0, 0, 0, 0};
};

/// A CFF font (the first of its FontSet), its byte ranges pointing into the table.
struct cff_font {
    std::string name;  ///< the PostScript name, from the Name INDEX
    cff_top top;
    cff_private priv;
    std::vector<std::string> glyph_names;  ///< by glyph id, from the charset
    std::vector<cff_bytes> charstrings;    ///< by glyph id
    std::vector<cff_bytes> global_subrs;
};

/// What reading a CFF table gave: the font, or the reason it cannot be read.
struct cff_result {
    std::optional<cff_font> font;
    std::string error;       ///< why there is no font: "CFF table damaged: ..." and the like
    bool cid_keyed = false;  ///< the font is CID-keyed, which no Type 1 font can hold
};

/// Reads the CFF table `table` (its bytes must outlive the result). Refuses a CID-keyed font,
/// a font with charstrings other than Type 2, and every offset or count outside the table.
cff_result read_cff(cff_bytes table);

}  // namespace metrix
