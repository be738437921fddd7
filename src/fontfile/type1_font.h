// Type 1 font programs (PFB files) of CFF fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/cff.h"

namespace metrix {

class type1_glyphs;
class work_crew;

/// A Type 1 font program, or why none can be made.
struct type1_font_result {
    std::string pfb;                    ///< the PFB file's bytes; empty after an error
    std::string error;                  ///< fatal, beginning with "!"
    std::vector<std::string> warnings;  ///< glyphs drawn empty because their charstring is damaged
};

/// The Type 1 font of `font`: one charstring a glyph under its name, each advancing by its
/// entry of `advances` (in units of `units_per_em`); outlines, stems and the Private DICT's
/// values scaled to 1000 units per em and rounded, exact where the font has 1000 already.
/// `shown` names the font file in messages. The glyphs are converted on `threads` threads (0:
/// as many as the font's size and the machine make worth it); the bytes are the same for any.
type1_font_result write_type1_font(const cff_font &font, std::span<const uint16_t> advances,
                                   unsigned units_per_em, std::string_view shown,
                                   unsigned threads = 0);

/// The bytes of a PFB file.
struct pfb_bytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

/// The Type 1 font of write_type1_font made in two steps, the glyphs first: a caller that
/// makes it on a thread of its own can take the warnings before the bytes are written.
class type1_font_writer {
  public:
    /// The fatal error of write_type1_font for a font whose names a Type 1 font cannot hold;
    /// "" for a font whose names it can.
    static std::string name_error(const cff_font &font, std::string_view shown);

    /// Converts the glyphs of `font`, whose names name_error found good (`font` and
    /// `advances` must outlive the writer).
    type1_font_writer(const cff_font &font, std::span<const uint16_t> advances,
                      unsigned units_per_em, unsigned threads = 0);
    ~type1_font_writer();
    type1_font_writer(const type1_font_writer &) = delete;
    type1_font_writer &operator=(const type1_font_writer &) = delete;

    /// The glyphs drawn empty for their damaged charstrings, and those left out for their
    /// names.
    std::vector<std::string> warnings(std::string_view shown) const;
    /// The PFB file.
    pfb_bytes write();

  private:
    const cff_font &font_;
    double scale_;  // the font's units to 1/1000 em
    std::unique_ptr<work_crew> crew_;
    std::unique_ptr<type1_glyphs> glyphs_;
};

}  // namespace metrix
