// Decimal numbers as the AFM reader and the command line read them.
#pragma once

#include <optional>
#include <string_view>

namespace metrix {

inline bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

/// A decimal integer at the start of `text` (sign allowed, trailing text ignored); none when
/// there is no digit. A value outside 32 bits is reported through `out_of_range`.
std::optional<int> parse_int(std::string_view text, bool &out_of_range);
/// The integer of a token that begins with a sign and at most nine digits not followed by
/// another digit, as parse_int reads it: most numbers of a file, read without the overflow
/// checks. None for any other token, which parse_int must read.
std::optional<int> short_integer(std::string_view token);
/// A decimal real at the start of `text` (after leading blanks; trailing text ignored), in
/// single precision; none when there is no number or it does not fit a float.
std::optional<float> parse_real(std::string_view text);

}  // namespace metrix
