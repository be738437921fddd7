// What an install of a family makes: the NFSS families (one, or one per figure style), the
// conversions of every font into every encoding and figure style, and their file names.
#pragma once

#include <string>
#include <vector>

#include "family/encodings.h"
#include "family/nfss.h"

namespace metrix::family {

/// The choices of the command line that shape the plan.
struct family_request {
    std::string family;                            ///< FAMILY
    std::vector<const text_encoding *> encodings;  ///< empty: those the fonts cover
    std::string figures;                           ///< "lining", "oldstyle" or empty
    std::string role = "rm";                       ///< "rm", "sf" (--sans) or "tt" (--mono)
    std::string rename;  ///< --rename SUFFIX: fonts with reserved names become PSNAME-SUFFIX
};

/// One conversion: a font in one shape, encoding and figure style.
struct conversion {
    const placed_font *font = nullptr;
    const text_encoding *encoding = nullptr;
    font_encoding own_encoding;  ///< the encoding with the font's names for its glyphs
    std::string figures;         ///< "LF", "OsF", or empty for a family of one figure style
    std::string shape;           ///< the font's shape, or its small-capitals shape
    bool small_caps = false;
    std::string name;  ///< the virtual font's name; the raw font is name + "-raw"
    /// The converter's options after the font file, up to and including the raw TFM name.
    std::vector<std::string> options;
};

struct family_plan {
    family_request request;
    std::vector<placed_font> fonts;
    std::vector<const text_encoding *> encodings;
    std::vector<std::string> figure_styles;  ///< {""}, or {"LF", "OsF"}
    std::string default_figures;             ///< the figure style \rmdefault takes
    std::vector<conversion> conversions;
};

/// The plan for the placed fonts; an asked-for encoding or figure style the fonts cannot give
/// is fatal.
family_plan make_plan(const family_request &request, std::vector<placed_font> fonts);

/// The NFSS family of a figure style: FAMILY, FAMILY-LF or FAMILY-OsF.
std::string nfss_family(const family_plan &plan, const std::string &figures);

/// The glyphs of the encoding that the font lacks under every name, in code order.
std::vector<std::string> missing_glyphs(const font_facts &facts, const text_encoding &encoding);

}  // namespace metrix::family
