// Loading the ls-R and aliases databases into the shared tables, once per shared block.
#include "trove/db.h"

#include "trove/db_internal.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_file.h"

namespace trove {

std::vector<std::string> db_dir_list;

bool db_table_usable(hash_table table) {
    return table && hash_is_usable(table);
}

namespace {

/// Fills a new table from the files, unless the block has the table already (then false);
/// a table into which no file could be read is marked unusable.
bool load_table(int number, uint32_t buckets, const std::vector<std::string> &files,
                bool (*read)(hash_table, const std::string &)) {
    if (hash_get_table(number)) {
        return false;
    }
    hash_table table = hash_create(buckets, number);
    bool loaded = false;
    for (const std::string &file : files) {
        loaded = read(table, file) || loaded;
    }
    if (!loaded) {
        hash_mark_unusable(table);
    }
    return true;
}

}  // namespace

void trv_init_databases() {
    // A reused block has both tables: then not even the search for the files is made.
    if (hash_get_table(TRV_HASH_DB) && hash_get_table(TRV_HASH_ALIAS_DB)) {
        return;
    }
    const std::string path = trove::trv_init_format(TRV_FMT_DB);
    if (load_table(TRV_HASH_DB, db_table_buckets, trv_search_all(path, "ls-R"), read_ls_r_file)) {
        hash_save_strings(db_dir_list);
    }
    load_table(TRV_HASH_ALIAS_DB, alias_table_buckets, trv_search_all(path, "aliases"),
               read_alias_file);
}

void trv_db_restore_dir_list(const std::vector<std::string> &dirs) {
    db_dir_list = dirs;
}

}  // namespace trove
