// The eight ligature operations of TeX's lig/kern programs, by index.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace metrix {

/// The property-list keyword of each operation.
inline constexpr std::array<const char *, 8> lig_op_keywords = {
    "LIG", "/LIG", "/LIG>", "LIG/", "LIG/>", "/LIG/", "/LIG/>", "/LIG/>>"};

/// The op_byte of each operation, in the order of lig_op_keywords: 4a + 2b + c, where b and
/// c keep the current and the next character and a characters are passed over.
inline constexpr std::array<int, 8> lig_op_bytes = {0, 2, 6, 1, 5, 3, 7, 11};

/// The op_byte of the operation `keyword` names; -1 when it names none.
constexpr int lig_op_byte_of(std::string_view keyword) {
    for (size_t op = 0; op < lig_op_keywords.size(); ++op) {
        if (keyword == lig_op_keywords[op]) {
            return lig_op_bytes[op];
        }
    }
    return -1;
}

/// The keyword of the operation whose op_byte is `op_byte`; empty when no operation has it.
constexpr std::string_view lig_op_keyword_of(int op_byte) {
    for (size_t op = 0; op < lig_op_bytes.size(); ++op) {
        if (op_byte == lig_op_bytes[op]) {
            return lig_op_keywords[op];
        }
    }
    return {};
}

}  // namespace metrix
