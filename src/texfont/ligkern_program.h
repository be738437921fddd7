// The lig/kern program of a TFM file, built from the LIGTABLE of a virtual font.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "texfont/virtual_font.h"

namespace metrix {

struct ligkern_program {
    /// The lig_kern array as TFM words: skip_byte, next_char, op_byte, remainder.
    std::vector<uint32_t> instructions;
    /// The kern table: each distinct amount once, as fix_words.
    std::vector<int32_t> kerns;
    /// Per code, the char_info remainder of a character with a program (its first
    /// instruction, or an instruction below 256 that leads there); -1 without one.
    std::array<int, 256> start;
};

/// The program of `items` (labels share the instructions that follow them, a STOP ends a
/// program). A right boundary character is marked in the first instruction and a left
/// boundary program in the last; programs that begin beyond instruction 255 are reached
/// through instructions placed before the others. Fatal when the kerns or the program exceed
/// what a TFM file can hold.
ligkern_program build_ligkern_program(const std::vector<ligtable_item> &items, int boundary_char);

}  // namespace metrix
