// Entering a generated file into the ls-R table, so that later searches of every process
// find it without a disk search.
#include <string>

#include "trove/db.h"
#include "trove/file_names.h"
#include "trove/hash.h"

namespace trove {

void trv_db_insert(std::string_view path) {
    hash_table table = hash_get_table(TRV_HASH_DB);
    if (!table || !hash_is_usable(table)) {
        return;
    }
    std::string copy(path);
    const char *name = trv_last_component(copy.c_str());
    // Like an ls-R entry: the file name as key, its directory with the separator as value.
    std::string directory(copy.c_str(), name);
    hash_insert(table, name, directory);
}

}  // namespace trove
