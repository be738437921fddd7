// trove status: this user's shared block as the command itself attached it.
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "trove/trove.h"

namespace {

const char *block_origin(const trv_block_status &status) {
    if (!status.exists) {
        return "none";
    }
    // The command starts the library first, so a block it made held nothing before.
    return status.created_here ? "created by this command (no other process held one)"
                               : "reused (other processes hold it)";
}

void print_tables(const trv_block_status &status) {
    std::printf("%5s  %-20s %8s %8s\n", "table", "name", "buckets", "entries");
    for (int i = 0; i < status.table_count; ++i) {
        const trv_table_status &table = status.tables[i];
        std::printf("%5d  %-20s %8" PRIu32 " %8" PRIu32 "\n", table.number,
                    table.name[0] != '\0' ? table.name : "-", table.buckets, table.entries);
    }
}

/// Where each ls-R's entries come from: its index file, the shared table, or this process's
/// own reading (indexes off, or none could be written, while the block holds no table of it).
void print_databases() {
    int count = 0;
    trv_db_source *sources = trv_db_sources(&count);
    if (count == 0) {
        return;
    }
    std::printf("ls-R databases:\n");
    for (int i = 0; i < count; ++i) {
        if (sources[i].index != nullptr) {
            std::printf("  %s: index %s\n", sources[i].ls_r, sources[i].index);
        } else if (sources[i].in_memory) {
            std::printf("  %s: read into this process\n", sources[i].ls_r);
        } else {
            std::printf("  %s: shared table\n", sources[i].ls_r);
        }
    }
    trv_free_db_sources(sources, count);
}

}  // namespace

int cmd_status(int argc, char **argv) {
    if (argc > 1) {
        return usage_error("`%s' takes no arguments", argv[0]);
    }
    trv_block_status status;
    if (trv_shared_block_status(&status) != 0) {
        return 1;
    }
    std::printf("shared block: %s\n", block_origin(status));
    if (!status.exists) {
        return 0;
    }
    std::printf("size: %" PRIu32 " bytes, %" PRIu32 " in use\n", status.size, status.used);
    print_tables(status);
    print_databases();
    return 0;
}
