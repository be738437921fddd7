// Small operations on file names: last component, suffix, directory part, and the roots of
// URL and UNC names. Both '/' and '\' separate directories here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trove {

/// Just after the last '/', '\' or ':'; the path itself when it has none; nullptr for null.
const char *trv_last_component(const char *path);
/// Just after the last '.', or nullptr when there is none or a separator follows it.
const char *trv_suffix_of(const char *path);
/// The name up to its last '.', or the name unchanged when it has no suffix.
std::string trv_strip_suffix(std::string_view name);
/// The directory part, keeping drive, URL and UNC roots ("c:foo" gives "c:.").
std::string trv_dir_part(std::string_view path);
/// Length of scheme, "://", host and the separator after it; 0 when incomplete.
size_t trv_url_root_length(std::string_view name);
/// Length of the two leading separators, server, share and the separator after it; or 0.
size_t trv_unc_root_length(std::string_view name);
/// The path as stored on disk (links resolved); false when a component does not exist.
bool trv_long_path_name(const std::string &path, std::string &out);

}  // namespace trove
