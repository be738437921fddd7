// Decimal numbers as the AFM reader and the command line read them.
#include "metrix/numbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace metrix {

// Reads a decimal number from the start of a text and ignores what follows it. parse_int gathers
// digits in 64 bits and uses its flag to tell a number that is too large from a missing one;
// short_integer takes short tokens without range checks and declines the rest. For reals,
// decimal_real_length first measures the number, and parse_real hands strtof just that stretch.
std::optional<int> parse_int(std::string_view text, bool &out_of_range) {
    out_of_range = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !is_ascii_digit(text[i]))
        return {};
    int64_t value = 0;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // 2147483648 passes here because it is the magnitude of INT_MIN; the range test after the
        // sign is applied refuses it when positive.
        if (value > int64_t{INT_MAX} + 1)
            out_of_range = true;
        if (out_of_range)
            value = int64_t{INT_MAX} + 2;  // keeps the loop from overflowing
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX) {
        out_of_range = true;
        return {};
    }
    return static_cast<int>(value);
}

std::optional<int> short_integer(std::string_view token) {
    size_t sign = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    int value = 0;
    size_t i = sign;
    for (; i < token.size() && i < sign + 9 && is_ascii_digit(token[i]); ++i)
        value = value * 10 + (token[i] - '0');
    // Nine digits reach 999999999 at most, which fits an int; a tenth digit makes the token one
    // for parse_int.
    if (i == sign || (i < token.size() && is_ascii_digit(token[i])))
        return {};
    return token[0] == '-' ? -value : value;
}

namespace {

size_t skip_digits(std::string_view text, size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Length of the decimal real at the start of text: sign, digits, point, digits, exponent.
size_t decimal_real_length(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t int_end = skip_digits(text, i);
    bool digits = int_end > i;
    size_t end = int_end;
    if (end < text.size() && text[end] == '.') {
        end = skip_digits(text, end + 1);
        digits = digits || end > int_end + 1;
    }
    if (!digits)
        return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        size_t e_end = skip_digits(text, e);
        // An exponent mark without digits stays outside the number: "2em" has length 1.
        if (e_end > e)
            end = e_end;
    }
    return end;
}

}  // namespace

std::optional<float> parse_real(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    size_t length = decimal_real_length(text);
    if (length == 0)
        return {};
    // The cut keeps strtof to plain decimals: of "0x10" it sees "0", and "inf" has already failed
    // with length 0.
    std::string number(text.substr(0, length));
    errno = 0;
    float value = std::strtof(number.c_str(), nullptr);
    // Underflow may set ERANGE too, but its tiny or zero result is accepted.
    if (errno == ERANGE && std::isinf(value))
        return {};
    return value;
}
}  // namespace metrix
