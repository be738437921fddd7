// What the family installer needs to know of each font: its names, weight, width and slope,
// the glyphs it has, its OpenType features and its licence, read from the AFM file or from
// the font file's own tables.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace metrix::family {

struct font_facts {
    std::string file;         ///< the file as found
    bool font_file = false;   ///< an OpenType or TrueType file, not an AFM
    std::string ps_name;      ///< FontName
    std::string family_name;  ///< FamilyName, or the typographic family of the name table
    std::string full_name;    ///< FullName
    std::string style;        ///< the style part: Weight of an AFM, the subfamily of a font file
    std::optional<int> weight_class;  ///< OS/2 usWeightClass
    std::optional<int> width_class;   ///< OS/2 usWidthClass
    double italic_angle = 0;
    bool oblique = false;  ///< slanted rather than italic (OS/2, or the names say so)
    std::set<std::string> glyphs;
    bool has_smcp = false, has_onum = false, has_lnum = false;
    bool oldstyle_default = false;  ///< the unsubstituted figures are old-style
    bool reserved_names = false;    ///< the licence reserves the font's names (the OFL's RFN)
};

/// The facts of the font in `file`, whose bytes are `bytes`; the fatal error (beginning with
/// "!") in `error` when the file is no font metrics or font file.
std::optional<font_facts> read_font_facts(const std::string &file, const std::string &bytes,
                                          std::string &error);

}  // namespace metrix::family
