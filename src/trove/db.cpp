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

void load_ls_r_files(const std::vector<std::string> &files) {
    if (hash_get_table(TRV_HASH_DB)) {
        return;
    }
    hash_table table = hash_create(db_table_buckets, TRV_HASH_DB);
    bool loaded = false;
    for (const std::string &file : files) {
        loaded = read_ls_r_file(table, file) || loaded;
    }
    if (!loaded) {
        hash_mark_unusable(table);
    }
    hash_save_strings(db_dir_list);
}

void load_alias_files(const std::vector<std::string> &files) {
    if (hash_get_table(TRV_HASH_ALIAS_DB)) {
        return;
    }
    hash_table table = hash_create(alias_table_buckets, TRV_HASH_ALIAS_DB);
    bool loaded = false;
    for (const std::string &file : files) {
        loaded = read_alias_file(table, file) || loaded;
    }
    if (!loaded) {
        hash_mark_unusable(table);
    }
}

}  // namespace

void trv_init_databases() {
    // A reused block has both tables: then not even the search for the files is made.
    if (hash_get_table(TRV_HASH_DB) && hash_get_table(TRV_HASH_ALIAS_DB)) {
        return;
    }
    const std::string path = trove::trv_init_format(TRV_FMT_DB);
    load_ls_r_files(trv_search_all(path, "ls-R"));
    load_alias_files(trv_search_all(path, "aliases"));
}

void trv_db_restore_dir_list(const std::vector<std::string> &dirs) {
    db_dir_list = dirs;
}

}  // namespace trove
