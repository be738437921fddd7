// The NFSS names of a family's fonts: series from weight and width, shape from slope and
// small capitals; the clashes of two fonts for one place.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "family/font_facts.h"

namespace metrix::family {

/// The series of a weight and width: "m", "b", "sbc", "bx", "c" (NFSS drops the "m" of a
/// medium weight that has a width), from the OS/2 classes, else from the style's words.
std::string font_series(const font_facts &facts);
/// "n", "it" or "sl".
std::string font_shape(const font_facts &facts);
/// The small-capitals shape of an upright, italic or slanted shape: "sc", "scit", "scsl".
std::string small_caps_shape(const std::string &shape);
/// Whether `series` is a series name NFSS knows: a weight, a width or both.
bool is_series_name(const std::string &series);

/// One font of the family in its place.
struct placed_font {
    font_facts facts;
    std::string series, shape;
    /// "real" (the font's smcp), "fake" (synthesised, --fake-sc) or empty (none).
    std::string small_caps;
};

/// The places of the fonts, with `--series` settings (font file, its base name or the
/// PostScript name, to a series) applied. A clash of two fonts for one place, or a setting
/// that names no font, is fatal.
std::vector<placed_font> place_fonts(std::vector<font_facts> fonts,
                                     const std::map<std::string, std::string> &series_settings,
                                     bool fake_small_caps);

}  // namespace metrix::family
