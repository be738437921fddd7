// Small capitals: lowercase codes drawn as capitals from a scaled copy of the raw font.
#pragma once

#include <string>
#include <string_view>

namespace metrix {

/// `name` with every ASCII capital turned into its small letter; other bytes unchanged.
std::string ascii_lowercase(std::string_view name);

}  // namespace metrix
