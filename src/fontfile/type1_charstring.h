// Type 1 charstrings of the outlines that Type 2 charstrings draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontfile/type2_charstring.h"

namespace metrix {

/// A place where a glyph switches hints: the number of the subroutine that sets the stems
/// (`subr`, once numbered) goes before byte `at` of the charstrings' buffer, where
/// "4 callsubr" follows.
struct hint_switch {
    size_t at = 0;
    size_t stems_at = 0, stems_size = 0;  ///< the subroutine's bytes in the stem sets' buffer
    size_t subr = 0;
};

/// Charstrings whose hint switches are not numbered yet: glyphs are drafted independently of
/// each other (on several threads), and numbered later in the font's order.
struct type1_drafts {
    std::string bytes;      ///< the charstrings, one after the other
    std::string stem_sets;  ///< the bodies of the subroutines that the switches call
    std::vector<hint_switch> switches;
};

/// Appends the charstring of a glyph that draws `glyph`, advancing by `advance` (in the Type 1
/// font's units), to `out`. `scale` takes the font's units to the Type 1 font's (1 for a font
/// of 1000 units per em).
void draft_type1_glyph(type1_drafts &out, const t2_glyph &glyph, long advance, double scale);
/// Appends the charstring of a glyph that draws nothing.
void draft_empty_glyph(type1_drafts &out, long advance);

/// The subroutines the charstrings call: the four standard ones, the hint replacement
/// subroutine 4, then one a set of stems that a glyph switches to, in the order first switched
/// to (shared by the glyphs that switch to the same set).
class type1_subrs {
  public:
    type1_subrs();

    /// The subroutine that sets the stems `body`, added where it is new; `body` must outlive
    /// this object.
    size_t number(std::string_view body);

    const std::vector<std::string_view> &bodies() const { return bodies_; }

  private:
    std::vector<std::string> standard_;
    std::vector<std::string_view> bodies_;
    std::unordered_map<std::string_view, size_t> of_body_;
};

/// The bytes of `value` as a Type 1 charstring encodes a number: 1, 2 or 5.
size_t type1_number_size(long value);
/// Writes a number as a Type 1 charstring encodes it at `out`; gives the end of its bytes.
char *put_type1_number(char *out, long value);

}  // namespace metrix
