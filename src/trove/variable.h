// Variable lookup (module variable): the environment first, then texmf.cnf, expanded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// NAME_<program> or NAME from the environment (non-empty), else texmf.cnf; expanded.
std::optional<std::string> trv_variable_value(std::string_view name);

}  // namespace trove
