// Loading the ls-R and aliases databases into the shared tables, once per shared block.
#include "trove/db.h"

#include <algorithm>

#include "platform/file_system.h"
#include "trove/db_internal.h"
#include "trove/db_sources.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_file.h"

namespace trove {

std::vector<std::string> db_dir_list;

bool db_table_usable(hash_table table) {
    return table && hash_is_usable(table);
}

namespace {

bool is_prime(uint32_t n) {
    for (uint32_t d = 3; d <= n / d; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return n % 2 != 0;
}

/// Fills a new table of `buckets(files)` buckets from the files, unless the block has the
/// table already (then false); a table into which no file could be read is marked unusable.
bool load_table(int number, uint32_t (*buckets)(const std::vector<std::string> &),
                const std::vector<std::string> &files,
                bool (*read)(hash_table, const std::string &)) {
    if (hash_get_table(number)) {
        return false;
    }
    hash_table table = hash_create(buckets(files), number);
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

uint32_t db_buckets_for(const std::vector<std::string> &files) {
    // An ls-R line takes some 16 bytes on average, its directory lines included; the size of
    // a block limits the array to far less than 2^26 buckets.
    constexpr uint64_t bytes_per_line = 16;
    constexpr uint64_t most = uint64_t{1} << 26;
    uint64_t bytes = 0;
    for (const std::string &file : files) {
        platform::file_attributes attributes;
        if (platform::current_file_system().attributes(file, attributes) ==
            platform::fs_result::ok) {
            bytes += attributes.size;
        }
    }
    const uint64_t lines = std::min(bytes / bytes_per_line, most);
    if (lines <= db_table_buckets) {
        return db_table_buckets;
    }
    // A prime, as the fixed sizes are, so that every byte of a name counts in its bucket.
    auto buckets = static_cast<uint32_t>(lines) | 1u;
    while (!is_prime(buckets)) {
        buckets += 2;
    }
    return buckets;
}

void trv_init_databases() {
    // A reused block has both tables: then not even the search for the files is made.
    if (hash_get_table(TRV_HASH_DB) && hash_get_table(TRV_HASH_ALIAS_DB)) {
        return;
    }
    const std::string path = trove::trv_init_format(TRV_FMT_DB);
    if (!hash_get_table(TRV_HASH_DB)) {
        db_load_sources(trv_search_all(path, "ls-R"));
        hash_save_strings(db_dir_list);
    }
    load_table(
        TRV_HASH_ALIAS_DB, [](const std::vector<std::string> &) { return alias_table_buckets; },
        trv_search_all(path, "aliases"), read_alias_file);
}

void trv_db_restore_dir_list(const std::vector<std::string> &dirs) {
    db_dir_list = dirs;
    db_forget_sources();
}

}  // namespace trove
