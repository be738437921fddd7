// The glyphs of a font program (Type 1, TrueType, OpenType) as a printer driver selects them:
// by name, or by code through the program's own encoding.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace metrix {

class font_glyphs {
  public:
    enum kind_t { type1, truetype, opentype_cff };

    /// Opens the font program `bytes`. None, with `error` set, when FreeType cannot read it or
    /// the build has no FreeType.
    static std::unique_ptr<font_glyphs> open(std::span<const uint8_t> bytes, std::string &error);
    virtual ~font_glyphs() = default;

    virtual kind_t kind() const = 0;
    virtual std::string postscript_name() const = 0;
    /// The glyph index of `name`, -1 when the program lacks it. A TrueType font without
    /// glyph names finds "uniXXXX" and "uXXXXX" names through its Unicode map.
    virtual int glyph_of(std::string_view name) const = 0;
    /// The glyph names of the program's own encoding by code (empty: no glyph): a Type 1 or
    /// CFF program's encoding, else Adobe StandardEncoding over the glyphs' names, as the
    /// converter codes a font file's glyphs.
    virtual std::array<std::string, 256> own_encoding() const = 0;
    /// The advance of glyph `glyph` in 1/1000 of the font's size.
    virtual double advance_of(int glyph) const = 0;

    /// Values of the font descriptor, in 1/1000 of the size.
    struct box_values {
        std::array<double, 4> bbox{0, 0, 1000, 1000};
        double ascent = 800, descent = -200, cap_height = 700, italic_angle = 0;
    };
    virtual box_values boxes() const = 0;
};

}  // namespace metrix
