// Type 2 charstrings (the glyph programs of CFF) run into outlines with their stem hints.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/cff.h"

namespace metrix {

/// A stem hint: its lower (left) edge and its width, in the font's units. A width of -20 or
/// -21 is an edge hint, as in Type 1.
struct t2_stem {
    bool vertical = false;
    double edge = 0, width = 0;
};

/// One step of an outline, its points absolute. `hints` switches to the stems that the mask
/// `masks[mask]` selects, before the path goes on.
struct t2_step {
    enum kind_t { move, line, curve, hints } kind = move;
    std::array<double, 6> v{};  ///< move and line: x y; curve: three points
    size_t mask = 0;
};

/// What a glyph's charstring draws.
struct t2_glyph {
    std::vector<t2_stem> stems;            ///< in the order declared
    std::vector<std::vector<bool>> masks;  ///< the hintmasks, one bit a stem
    std::vector<t2_step> steps;
    bool seac = false;                  ///< endchar with an accent: the values below
    std::array<double, 4> seac_args{};  ///< adx ady bchar achar
};

/// What running one glyph gave: the glyph, or why its charstring cannot be run.
struct t2_result {
    t2_glyph glyph;
    std::string error;  ///< "stack overflow", "subroutine nesting deeper than 10", ...
};

/// Runs the charstring of glyph `gid` of `font`, checking every operand, the stack depth
/// (48), the subroutine nesting (10) and the stem count (96).
t2_result run_type2(const cff_font &font, size_t gid);

struct type2_machine;

/// Runs the charstrings of one font glyph after glyph, as run_type2 does, keeping the room
/// that earlier glyphs took (a font's glyphs are run by the thousand).
class type2_runner {
  public:
    explicit type2_runner(const cff_font &font);
    ~type2_runner();
    type2_runner(const type2_runner &) = delete;
    type2_runner &operator=(const type2_runner &) = delete;

    /// What glyph `gid` draws, valid until the next run; `error` is set when its charstring
    /// cannot be run (and left alone when it can).
    const t2_glyph &run(size_t gid, std::string &error);

  private:
    std::unique_ptr<type2_machine> machine_;
};

}  // namespace metrix
