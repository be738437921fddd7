// Font-name aliases from texfonts.map files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

/// The names the file name stands for, or nullopt.
std::optional<std::vector<std::string>> trv_font_alias_lookup(std::string_view name);

}  // namespace trove
