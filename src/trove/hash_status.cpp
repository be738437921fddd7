// The block as a status report sees it: its size, its use and each table's entries.
#include "trove/hash_block.h"

namespace trove {

using namespace hash_block;

// A number without a case gives an empty string rather than null, so callers can print the result
// unchecked.
const char *hash_table_name(int number) {
    switch (number) {
        case TRV_HASH_CNF:
            return "TRV_HASH_CNF";
        case TRV_HASH_DB:
            return "TRV_HASH_DB";
        case TRV_HASH_ALIAS_DB:
            return "TRV_HASH_ALIAS_DB";
        case TRV_HASH_FONTMAP:
            return "TRV_HASH_FONTMAP";
        case TRV_HASH_LINKS:
            return "TRV_HASH_LINKS";
        case TRV_HASH_URL_FILES:
            return "TRV_HASH_URL_FILES";
        case TRV_HASH_DB_FILES:
            return "TRV_HASH_DB_FILES";
        default:
            return "";
    }
}

hash_block_info hash_block_status() {
    hash_block_info info;
    if (!hash_memory_attach_existing()) {
        return info;
    }
    table_lock guard;
    if (!guard.held()) {
        return info;
    }
    // Set only once the lock is held, so a failed lock gives the same untouched report as a
    // missing block.
    info.exists = true;
    info.created_here = state().created;
    info.size = load(field_memory_size);
    info.used = load(field_first_free);
    for (int number = 0; number < table_slots; ++number) {
        // A table still being filled has no offset until it is published, so it is left out.
        if (table_offset(number) == 0) {
            continue;
        }
        table_view view = view_of(hash_table{number});
        // hash_mark_unusable zeroes the buckets but leaves the size in the descriptor; such a
        // table is still listed, with size 0 and 0 entries.
        hash_table_info table{number, view.buckets != 0 ? view.size : 0, 0};
        for (uint32_t bucket = 0; view.buckets != 0 && bucket < view.size; ++bucket) {
            walk_chain(chain_head(view, bucket), [&](uint32_t) { ++table.entries; });
        }
        info.tables.push_back(table);
    }
    return info;
}

}  // namespace trove
