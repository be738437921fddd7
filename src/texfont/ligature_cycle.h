// Ligature cycles: a LIGTABLE whose ligatures, applied to a pair of characters, lead back to
// that pair without reading another character. TeX does not look for them and repeats such a
// cycle forever, so a font compiler must refuse them before writing the font.
#pragma once

#include <optional>
#include <vector>

#include "texfont/virtual_font.h"

namespace metrix {

/// The pair of characters a ligature cycle starts from.
struct ligature_pair {
    static constexpr int left_boundary = -1;
    int left = 0;  ///< a character code, or left_boundary for the left boundary's program
    int right = 0;
    friend bool operator==(const ligature_pair &, const ligature_pair &) = default;
};

/// A pair of a ligature cycle of `items`, or none: walking from each pair in ascending order
/// (left code, then right code; the left boundary last), the first walk that meets itself
/// gives the pair where it does. Each character's program is the one its first label starts,
/// it runs as TeX runs it (each instruction passing over its SKIP instructions, up to the one
/// before a STOP), and the first instruction for a successor decides.
std::optional<ligature_pair> find_ligature_cycle(const std::vector<ligtable_item> &items);
/// The same for a virtual font's LIGTABLE.
std::optional<ligature_pair> find_ligature_cycle(const virtual_font &font);

}  // namespace metrix
