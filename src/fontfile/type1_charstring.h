// Type 1 charstrings of the outlines that Type 2 charstrings draw.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fontfile/type2_charstring.h"

namespace metrix {

/// The charstrings' plain (unencrypted) bytes, and the subroutines they call: the four
/// standard ones, the hint replacement subroutine 4, then one a set of stems that a glyph
/// switches to (shared by the glyphs that switch to the same set).
class type1_charstrings {
  public:
    /// `scale` takes the font's units to the Type 1 font's (1 for a font of 1000 units per em).
    explicit type1_charstrings(double scale);

    /// The charstring of a glyph that draws `glyph`, advancing by `advance` (in the Type 1
    /// font's units).
    std::string glyph(const t2_glyph &glyph, long advance);
    /// The charstring of a glyph that draws nothing.
    std::string empty_glyph(long advance);

    const std::vector<std::string> &subrs() const { return subrs_; }

  private:
    double scaled(double value) const;
    void stems(std::string &out, const t2_glyph &glyph, const std::vector<bool> *mask) const;
    size_t hint_subr(const t2_glyph &glyph, const std::vector<bool> &mask);

    double scale_;
    std::vector<std::string> subrs_;
    std::map<std::string, size_t> subr_of_stems_;
};

/// A number as a Type 1 charstring encodes it.
void put_type1_number(std::string &out, long value);
/// A length: a whole number, or a fraction as "NUMERATOR DENOMINATOR div".
void put_type1_length(std::string &out, double value);

}  // namespace metrix
