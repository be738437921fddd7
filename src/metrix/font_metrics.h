// The metrics of a font file as the AFM items they stand for, and their way into the
// converter's model.
#pragma once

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

/// The AFM text of the metrics; read_afm makes of it what install_metrics does.
std::string afm_text(const afm_metrics &metrics);

/// Fills the converter's model as read_afm does with the text afm_text gives.
void install_metrics(const afm_metrics &metrics);

/// `units` font units in AFM units (1000 to the em), rounded half away from zero.
int afm_units(long units, int units_per_em);

/// Whether `name` can stand as a token of an AFM line: not empty, no separator byte.
bool usable_glyph_name(std::string_view name);

}  // namespace metrix
