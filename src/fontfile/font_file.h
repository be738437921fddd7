// Font files (OpenType and TrueType): read with FreeType into the AFM items they stand for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/font_metrics.h"
#include "fontfile/gsub_features.h"

namespace metrix {

/// What reading a font file's bytes gave.
struct font_file_result {
    std::optional<afm_metrics> metrics;  ///< none after a fatal error
    std::string error;                   ///< the fatal error, beginning with "!"
    std::vector<std::string> warnings;   ///< damaged tables that were left out
    /// The boxes that read_font_deferring_boxes left out of the metrics.
    std::unique_ptr<deferred_boxes> boxes;
    /// The glyphs that the requested features draw with another glyph: the C line's name and
    /// the name of the glyph that draws it (both C lines of the metrics), in glyph order.
    std::vector<std::pair<std::string, std::string>> substitutions;
};

/// Chooses, from a font's C lines (their names and codes read), those whose kerns can reach an
/// output: true for each one that takes part. A font's class kerning pairs every glyph of a
/// class with every glyph of another, pairs that grow with the square of the glyphs, while an
/// output gives at most 256 codes.
using kern_choice = std::function<std::vector<bool>(const std::vector<afm_glyph> &glyphs)>;

/// Reads the font file `name` (as typed; its base name, made a PostScript name, is the FontName
/// of a font without one) from its bytes, with the ligatures and kerns of `request`'s language
/// system and the substitutions of its features; kerns of the glyphs `kerned` chooses only
/// (all without a choice). Builds without FreeType give the error that they read no font
/// files.
font_file_result read_font_bytes(std::span<const uint8_t> bytes, std::string_view name,
                                 const feature_request &request = {},
                                 const kern_choice &kerned = {});

/// As read_font_bytes, but the metrics hold no boxes (except for finding the XHeight): the
/// result's `boxes` reads them when asked for, and keeps the bytes. Reading every outline
/// costs more than the rest of a conversion, and most glyphs of a large font reach no output.
font_file_result read_font_deferring_boxes(std::vector<uint8_t> bytes, std::string_view name,
                                           const feature_request &request = {},
                                           const kern_choice &kerned = {});
/// As above, the bytes shared with their other readers.
font_file_result read_font_deferring_boxes(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           std::string_view name,
                                           const feature_request &request = {},
                                           const kern_choice &kerned = {});

/// What a font file is, for a user to read.
struct font_info {
    std::string flavour;  ///< "CFF" or "TrueType"
    std::string postscript_name;
    std::string family_name;
    int units_per_em = 0;
    size_t glyph_count = 0;
    std::vector<uint8_t> gsub, gpos;  ///< the layout tables, empty where the font has none
};

struct font_info_result {
    std::optional<font_info> info;  ///< none after a fatal error
    std::string error;              ///< the fatal error, beginning with "!"
};

/// Reads what font file `name` is from its bytes.
font_info_result read_font_info(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace metrix
