// Download-on-open: the local file that holds a URL's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// Downloads url once per shared block into a temporary file and returns its name.
std::optional<std::string> trv_fetch_url(std::string_view url);

/// Writes "<url> -> received/total" and a carriage return on standard output.
void print_url_progress(int32_t received, int32_t total);

}  // namespace trove
