// ls-R filename databases and the aliases database.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

/// Loads or reuses the ls-R and aliases tables; called right after the configuration loads.
void trv_init_databases();
/// nullopt when no database applies to the element; otherwise the readable files found.
std::optional<std::vector<std::string>> trv_db_search(std::string_view name,
                                                      std::string_view element, bool find_all);
/// Adds a generated file to the ls-R table.
void trv_db_insert(std::string_view path);
/// Starts the database directory list afresh from the strings a reused shared block saved.
void trv_db_restore_dir_list(const std::vector<std::string> &dirs);

}  // namespace trove
