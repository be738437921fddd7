// Download-on-open: the local file that holds a URL's data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// Downloads url once per shared block into a temporary file and returns its name.
std::optional<std::string> trv_fetch_url(std::string_view url);

}  // namespace trove
