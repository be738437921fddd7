// The TFM file of the raw font: its construction from the characters of adobe_by_code and
// its writer. build_tfm leaves the complete file image in tfm_words; write_tfm sends it out.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "texfont/tfm_dims.h"

namespace metrix {

/// The checksum of the raw font: widths and names of the characters of adobe_by_code.
uint32_t tfm_checksum();

/// The checksum and the design size in the header of the raw font's TFM file, once built.
uint32_t built_tfm_checksum();
uint32_t built_tfm_design_size();

/// AFM units (thousandths of the design size) as a fix_word, rounded as TFM files expect.
/// A value whose fix_word does not fit 32 bits is fatal ("! font dimension too large for tfm
/// file").
int32_t to_fix_word(int64_t units);

}  // namespace metrix
