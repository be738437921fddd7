// The eight ligature operations of TeX's lig/kern programs, by index.
#pragma once

#include <array>

namespace metrix {

/// The property-list keyword of each operation.
inline constexpr std::array<const char *, 8> lig_op_keywords = {
    "LIG", "/LIG", "/LIG>", "LIG/", "LIG/>", "/LIG/", "/LIG/>", "/LIG/>>"};

}  // namespace metrix
