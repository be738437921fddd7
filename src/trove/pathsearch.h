// The search of a file name along an expanded search path: databases first, then the
// directories of each element on disk (module pathsearch).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

/// True until the first search of the process ends, or until the process attaches to a
/// shared block whose databases are loaded already. While set, no database is asked and the
/// result is neither traced nor logged.
extern bool first_search;

/// The first file found for name along path, or nullopt.
std::optional<std::string> trv_search_first(std::string_view path, std::string_view name,
                                            bool must_exist);
/// Every file found for name along path, searching the disk too where a database does not
/// list the name; empty when nothing is found.
std::vector<std::string> trv_search_all(std::string_view path, std::string_view name);
/// The name (normalised in place) when it is a URL or a readable file that is not a
/// directory; nullopt otherwise, with a report on stderr when reading is denied.
std::optional<std::string> trv_file_readable(std::string &name);
/// A copy of name with every component cut to fit the usual limit: 256 characters for the
/// first, 255 for each one after a separator ("/", "\\" or ":").
std::string truncate_name_components(std::string_view name);
/// True when TEX_HUSH silences warnings of this kind ("readable").
bool trv_tex_hush(std::string_view kind);
/// Back to the state of a new process: first_search set, the search log closed and
/// TEXMFLOG to be read again (tests).
void trv_reset_search_state();

}  // namespace trove
