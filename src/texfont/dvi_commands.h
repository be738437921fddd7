// The DVI commands of virtual-font packets, each in its shortest form, and the big-endian
// numbers of the binary files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace metrix {

using byte_string = std::vector<unsigned char>;

/// The low `bytes` bytes of `value`, most significant first.
void put_big_endian(byte_string &out, uint64_t value, int bytes);

/// The bytes of `text`.
void put_text(byte_string &out, std::string_view text);
/// The bytes of `more`.
void put_bytes(byte_string &out, const byte_string &more);

/// Typesets character `code` of the current font and moves right by its width.
void dvi_set_char(byte_string &out, int code);
/// A rule `height` high and `width` wide, moving right by the width.
void dvi_set_rule(byte_string &out, int32_t height, int32_t width);
/// A move right by `amount` (negative: left).
void dvi_right(byte_string &out, int32_t amount);
/// A move down by `amount` (negative: up).
void dvi_down(byte_string &out, int32_t amount);
void dvi_push(byte_string &out);
void dvi_pop(byte_string &out);
/// Makes font `number` current.
void dvi_font(byte_string &out, int number);
/// A special with `text`.
void dvi_special(byte_string &out, std::string_view text);

}  // namespace metrix
