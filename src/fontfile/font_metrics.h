// The metrics of a font file as the AFM items they stand for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

/// One C line: code, WX, N, B and the L groups, in AFM units.
struct afm_glyph {
    int code = -1;
    int width = 0;
    std::string name;
    int llx = 0, lly = 0, urx = 0, ury = 0;
    /// L groups: successor, ligature.
    std::vector<std::pair<std::string, std::string>> ligatures;
};

/// One KPX line.
struct afm_kern {
    std::string left, right;
    int amount = 0;
};

/// The AFM that a font file stands for.
struct afm_metrics {
    std::string font_name;
    std::optional<double> italic_angle;  ///< degrees; none without a post table
    std::optional<bool> fixed_pitch;     ///< none without a post table
    std::optional<int> x_height;
    std::string encoding_scheme;
    std::vector<afm_glyph> glyphs;
    std::vector<afm_kern> kerns;
};

/// A B item: llx lly urx ury in AFM units.
struct afm_box {
    int llx = 0, lly = 0, urx = 0, ury = 0;
};

/// The boxes of C lines that a reader left out of its metrics, read when first asked for.
class deferred_boxes {
  public:
    virtual ~deferred_boxes() = default;
    /// The box of C line `entry` (an index into the metrics' glyphs). An outline that cannot
    /// be read gives the empty box and, at the first request for it, a `warning`.
    virtual afm_box box(size_t entry, std::string &warning) = 0;
};

/// The AFM text of the metrics: reading it as an AFM file gives the font these items describe.
std::string afm_text(const afm_metrics &metrics);

/// `units` font units in AFM units (1000 to the em), rounded half away from zero.
int afm_units(long units, int units_per_em);

/// A separator of AFM tokens: a byte whose signed 8-bit value is at most 32 (controls, blank,
/// 128-255).
inline bool is_afm_separator(char c) {
    return static_cast<signed char>(c) <= 32;
}

/// Whether `name` can stand as a token of an AFM line: not empty, no separator byte.
bool usable_glyph_name(std::string_view name);

}  // namespace metrix
