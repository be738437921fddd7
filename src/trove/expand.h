// Variable, brace, tilde and default expansion of search paths and file names (modules
// variable, trvdefault and tilde).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// Every "$NAME" and "${NAME}" of text replaced by the variable's value, expanded in turn.
std::string trv_expand_variables(std::string_view text);
/// The path with the fallback put into its first empty element (the fallback itself when
/// there is no path).
std::string trv_insert_default(const std::optional<std::string> &path, std::string_view fallback);
/// Variables and braces of every element expanded, then TRV_DOT applied.
std::string trv_expand_path(std::string_view path);
/// The name with a leading "~" or "~/" replaced by the home directory.
std::string trv_expand_tilde(std::string_view name);
/// trv_expand_variables, then trv_expand_tilde.
std::string trv_expand_name(std::string_view name);

}  // namespace trove
