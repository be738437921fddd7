// The C view of this user's shared block, for status reports.
#include <cstring>

#include "trove/hash.h"
#include "trove/trove.h"

// Copies the result of hash_block_status into the caller's C struct, giving 0 on success and -1
// for a null pointer.
extern "C" TRV_API int trv_shared_block_status(trv_block_status *status) {
    if (status == nullptr) {
        return -1;
    }
    // The loop below uses table_count as its next index, so it has to start at 0.
    std::memset(status, 0, sizeof *status);
    trove::hash_block_info info = trove::hash_block_status();
    status->exists = info.exists ? 1 : 0;
    status->created_here = info.created_here ? 1 : 0;
    status->size = info.size;
    status->used = info.used;
    for (const auto &table : info.tables) {
        trv_table_status &out = status->tables[status->table_count++];
        out.number = table.number;
        out.name = trove::hash_table_name(table.number);
        out.buckets = table.buckets;
        out.entries = table.entries;
    }
    return 0;
}
