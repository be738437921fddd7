// The eight ligature operations of TeX's lig/kern programs, by index.
#pragma once

#include <array>

namespace metrix {

/// The property-list keyword of each operation.
inline constexpr std::array<const char *, 8> lig_op_keywords = {
    "LIG", "/LIG", "/LIG>", "LIG/", "LIG/>", "/LIG/", "/LIG/>", "/LIG/>>"};

/// The op_byte of each operation, in the order of lig_op_keywords: 4a + 2b + c, where b and
/// c keep the current and the next character and a characters are passed over.
inline constexpr std::array<int, 8> lig_op_bytes = {0, 2, 6, 1, 5, 3, 7, 11};

}  // namespace metrix
