// Reading the tables: lookups, printing and applying a function to every entry.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

using namespace hash_block;

// Reads the tables by following bucket chains with walk_chain while a table_lock is held. A lookup
// searches the one bucket its key hashes to, whereas printing and mapping go through the whole
// bucket array. When the lock is refused, a lookup comes back empty and the other two do nothing.
// A table marked unusable reads as one without entries.
bool hash_lookup_numeric = false;

namespace {

std::string lookup_trace(std::string_view key, const std::vector<std::string> &values) {
    std::string line = "hash_lookup(" + std::string(key) + ") =>";
    if (values.empty()) {
        return line + " (nil)\n";
    }
    for (const auto &value : values) {
        char number[32];
        // With the flag set, a value "12 abc" is traced as 12, and one that doesn't begin with a
        // number as 0.
        if (hash_lookup_numeric) {
            std::snprintf(number, sizeof number, " %ld", std::strtol(value.c_str(), nullptr, 10));
            line += number;
        } else {
            line += " " + value;
        }
    }
    return line + "\n";
}

}  // namespace

namespace {

// A published table changes only by entries linked behind its chains, each written whole
// before the link to it (store_link), and by being marked unusable; nothing is ever removed
// or moved. So a lookup reads it without the lock and sees every chain as it was at some
// moment: an entry is there whole or not yet. A table that this process is still filling,
// its own until published, and a block not yet attached go through the lock as before.
bool readable_without_lock(hash_table table) {
    const auto &s = state();
    return attached() && s.locking && !s.is_private && s.filling.count(table.number) == 0;
}

/// The values of key among the entries at offsets in [from, to); false when the lock could
/// not be had.
bool collect_values(hash_table table, std::string_view key, uint32_t from, uint32_t to,
                    std::vector<std::string> &values) {
    uint32_t bucket = hash_string(table, key);
    std::optional<table_lock> guard;
    if (!readable_without_lock(table)) {
        guard.emplace();
        if (!guard->held()) {
            return false;
        }
    }
    table_view view = view_of(table);
    if (view.buckets != 0) {
        walk_chain(chain_head(view, bucket), [&](uint32_t entry) {
            if (entry >= from && entry < to && same_key(string_at(load(entry)), key)) {
                values.emplace_back(string_at(load(entry + 4)));
            }
        });
    }
    return true;
}

}  // namespace

std::vector<std::string> hash_lookup(hash_table table, std::string_view key) {
    std::vector<std::string> values;
    if (table && collect_values(table, key, 0, UINT32_MAX, values)) {
        hash_trace_lookup(key, values);
    }
    return values;
}

void hash_trace_lookup(std::string_view key, const std::vector<std::string> &values) {
    if (trv_debugging(TRV_DEBUG_HASH)) {
        trv_trace("%s", lookup_trace(key, values).c_str());
    }
}

void hash_lookup_between(hash_table table, std::string_view key, uint32_t from, uint32_t to,
                         std::vector<std::string> &values) {
    if (table) {
        collect_values(table, key, from, to, values);
    }
}

uint32_t hash_memory_next_offset() {
    return attached() ? load(field_first_free) : 0;
}

void hash_print(hash_table table, bool summary_only) {
    if (!table || !attached()) {
        return;
    }
    table_lock guard;
    if (!guard.held()) {
        return;
    }
    table_view view = view_of(table);
    uint32_t nonempty = 0;
    uint32_t total = 0;
    for (uint32_t bucket = 0; view.buckets != 0 && bucket < view.size; ++bucket) {
        uint32_t head = chain_head(view, bucket);
        if (head == 0) {
            continue;
        }
        ++nonempty;
        uint32_t count = 0;
        walk_chain(head, [&](uint32_t) { ++count; });
        if (!summary_only) {
            std::fprintf(stderr, "%4d :%-5d", static_cast<int>(bucket), static_cast<int>(count));
            walk_chain(head, [&](uint32_t entry) {
                // string_at stops at a NUL inside the block, so data() can be printed as a C
                // string.
                std::fprintf(stderr, " %s=>%s", string_at(load(entry)).data(),
                             string_at(load(entry + 4)).data());
            });
            std::fputc('\n', stderr);
        }
        total += count;
    }
    // With 8 buckets, 3 of them nonempty, and 6 entries, this prints 37%, as the division is
    // integral, and an average chain of 2.0, which counts nonempty buckets only. Both divisors are
    // tested for 0.
    std::fprintf(stderr, "%u buckets, %u nonempty (%u%%); %u entries, average chain %.1f.\n",
                 view.size, nonempty, view.size != 0 ? nonempty * 100 / view.size : 0, total,
                 nonempty != 0 ? static_cast<double>(total) / nonempty : 0.0);
    std::fflush(stderr);
}

void hash_map(int number, void (*fn)(const char *key, const char *value)) {
    if (!attached() || table_offset(number) == 0) {
        return;
    }
    table_lock guard;
    table_view view = view_of(hash_table{number});
    if (!guard.held() || view.buckets == 0) {
        return;
    }
    // The lock is held while fn runs. Each bucket is copied just before its turn, so an entry that
    // fn adds to the current bucket is not visited, but one added to a later bucket is. The view
    // itself holds offsets, which stay valid if the block is remapped in between.
    for (uint32_t bucket = 0; bucket < view.size; ++bucket) {
        // Copies, because the function may use the tables and so move the view.
        std::vector<std::pair<std::string, std::string>> entries;
        walk_chain(chain_head(view, bucket), [&](uint32_t entry) {
            entries.emplace_back(string_at(load(entry)), string_at(load(entry + 4)));
        });
        for (const auto &[key, value] : entries) {
            if (trv_debugging(TRV_DEBUG_HASH)) {
                trv_trace("applying fn to %s%s\n", value.c_str(), key.c_str());
            }
            fn(key.c_str(), value.c_str());
        }
    }
}

}  // namespace trove
