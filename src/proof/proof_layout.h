// Where the proof puts things on its pages, in PDF points (y upwards). The tests that check
// the rendered pages compute the same places from these numbers.
#pragma once

namespace metrix::proof_layout {

inline constexpr double page_width = 595, page_height = 842;  // A4
inline constexpr double margin = 56;
/// The chart: 16 rows of 16 cells, code 16 * row + column, row 0 at the top.
inline constexpr double chart_left = 56, chart_top = 682;
inline constexpr double cell_width = 30, cell_height = 36;
/// Each glyph at this size, centred in its cell on a baseline this far above the cell's foot.
inline constexpr double chart_size = 16, chart_baseline = 12;
/// The sample lines: the first baseline, and the distance between baselines at each size.
inline constexpr double sample_top = 760;
inline constexpr double small_size = 10, large_size = 24;
inline constexpr double small_leading = 14, large_leading = 32;

}  // namespace metrix::proof_layout
