// The TFM file of the virtual font: what TeX loads to set text with it.
#pragma once

#include <cstdint>
#include <vector>

#include "texfont/virtual_font.h"

namespace metrix {

/// The checksum that the virtual font's TFM and VF files both carry: the widths of its
/// characters, with their codes.
uint32_t virtual_font_checksum(const virtual_font &font);

/// The whole TFM file of `font` as big-endian words: header with checksum, design size,
/// coding scheme and family; heights and depths merged to 16 entries and italic corrections
/// to 64 as in the raw font's TFM file; the lig/kern program, kerns and extensible recipes;
/// the parameters.
/// More than 255 distinct widths, and dimensions of 16 design sizes or more, are fatal.
std::vector<uint32_t> virtual_font_tfm(const virtual_font &font);

}  // namespace metrix
