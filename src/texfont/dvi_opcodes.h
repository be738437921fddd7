// The command bytes of DVI packets and of the VF file around them, for the VF writer, the
// packets' writer and the VF reader alike.
#pragma once

#include <cstddef>

namespace metrix::dvi {

enum opcode : unsigned char {
    set1 = 128,  // below: set_char_0 .. set_char_127, the code itself
    set_rule = 132,
    push = 141,
    pop = 142,
    right1 = 143,
    down1 = 157,
    fnt_num_0 = 171,
    fnt_num_63 = 234,
    fnt1 = 235,
    fnt4 = 238,
    xxx1 = 239,
    xxx4 = 242,
    // The VF file's own commands; long_char shares its byte with xxx4, which no packet header
    // can be.
    long_char = 242,
    fnt_def1 = 243,
    fnt_def4 = 246,
    pre = 247,
    post = 248,
};
constexpr unsigned char vf_id = 202;
constexpr size_t max_short_packet = 241;

}  // namespace metrix::dvi
