// Until the databases are read, no database applies to any element.
#include "trove/db.h"

namespace trove {

void trv_init_databases() {}

std::optional<std::vector<std::string>> trv_db_search(std::string_view, std::string_view, bool) {
    return std::nullopt;
}

void trv_db_restore_dir_list(const std::vector<std::string> &) {}

}  // namespace trove
