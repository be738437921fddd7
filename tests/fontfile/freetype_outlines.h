// Glyph outlines and advances as FreeType reads them from a font program, for comparing the
// Type 1 programs we write with the fonts they come from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test_support {

/// One glyph unscaled and unhinted: its advance, contour ends and points (x, y, on-curve).
struct glyph_outline {
    long advance = 0;
    std::vector<int> ends;
    std::vector<std::vector<long>> points;

    bool operator==(const glyph_outline &) const = default;
};

/// Every glyph of the font by name; none when FreeType cannot open it or load a glyph
/// (`error` says which).
std::optional<std::map<std::string, glyph_outline>> freetype_outlines(std::span<const uint8_t> font,
                                                                      std::string &error);

/// The outline as one line of text: "ADVANCE | END... | X,Y,ON ...".
std::string outline_text(const glyph_outline &glyph);

/// A line of glyphs, named, rendered by FreeType at `points` and `dpi` with its hinting and
/// anti-aliasing, as a grey map of `width` by `height`; empty when FreeType fails.
struct grey_map {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
grey_map freetype_render(std::span<const uint8_t> font, const std::vector<std::string> &glyphs,
                         int points, int dpi);

}  // namespace test_support
