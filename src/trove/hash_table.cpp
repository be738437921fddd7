// The tables of the shared block: creation, the hash of a key, and insertion behind the
// last entry of its chain.
#include <cstring>
#include <functional>

#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

using namespace hash_block;

bool hash_block::same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) {
            return false;
        }
    }
    return true;
}

table_view hash_block::view_of(hash_table table) {
    if (!table || !attached()) {
        return {};
    }
    auto pending = state().filling.find(table.number);
    uint32_t descriptor =
        pending != state().filling.end() ? pending->second : table_offset(table.number);
    if (descriptor == 0) {
        return {};
    }
    return table_view{load(descriptor), load(descriptor + 4)};
}

uint32_t hash_block::chain_head(const table_view &view, uint32_t bucket) {
    return load_link(view.buckets + 4 * bucket);
}

// Chains keep insertion order, so a new entry goes behind the last one. Real trees put
// thousands of files under one name (README, Makefile): walking to the tail at every insert
// would make loading a database quadratic. So the last entry this process linked is kept
// per bucket; entries never move and are never removed, so it is still in the chain, and
// only what other processes appended since is walked.
std::vector<uint32_t> &hash_block::tails_of(uint32_t buckets) {
    auto &s = state();
    if (s.last_tails == nullptr || s.last_tails_buckets != buckets) {
        // Elements of an unordered_map stay where they are while others are added.
        s.last_tails = &s.tails[buckets];
        s.last_tails_buckets = buckets;
    }
    return *s.last_tails;
}

namespace {

void append_entry(const table_view &view, uint32_t bucket, uint32_t entry) {
    std::vector<uint32_t> &tails = tails_of(view.buckets);
    if (tails.size() != view.size) {
        tails.assign(view.size, 0);
    }
    uint32_t last = tails[bucket] != 0 ? tails[bucket] : chain_head(view, bucket);
    tails[bucket] = entry;
    if (last == 0) {
        store_link(view.buckets + 4 * bucket, entry);
        return;
    }
    walk_chain(load(last + 8), [&](uint32_t e) { last = e; });
    store_link(last + 8, entry);
}

}  // namespace

hash_table hash_get_table(int number) {
    hash_memory_require();
    if (!attached()) {
        trv_assertion_failed(module_name, "hash_memory != NULL");
    }
    return table_offset(number) != 0 ? hash_table{number} : hash_table{};
}

namespace {

/// The published table `number`, whose size must be `buckets`; none when it does not exist.
hash_table existing_table(int number, uint32_t buckets) {
    uint32_t descriptor = table_offset(number);
    if (descriptor != 0 && load(descriptor + 4) != buckets) {
        trv_assertion_failed(module_name, "size == ret->size");
    }
    return descriptor != 0 ? hash_table{number} : hash_table{};
}

/// A new, empty table's descriptor, not yet published; the caller holds the lock.
uint32_t new_table(int number, uint32_t buckets) {
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("Hash: creating %u of size %u\n", static_cast<unsigned>(number), buckets);
    }
    uint32_t descriptor = hash_memory_alloc(descriptor_size);
    uint32_t array = hash_memory_alloc(4 * buckets);
    std::memset(bytes_at(array, 4ull * buckets), 0, 4ull * buckets);
    store(descriptor, array);
    store(descriptor + 4, buckets);
    return descriptor;
}

void publish(int number, uint32_t descriptor) {
    store_link(field_tables + 4 * static_cast<uint32_t>(number), descriptor);
}

}  // namespace

hash_table hash_create_filled(uint32_t buckets, int number,
                              const std::function<void(hash_table)> &fill) {
    hash_memory_require();
    if (!attached()) {
        hash_memory_init();
    }
    TRV_ASSERT(module_name, number >= 0 && number < table_slots && buckets > 0);
    auto &filling = state().filling;
    if (filling.count(number) != 0) {
        return hash_table{number};
    }
    if (hash_table table = existing_table(number, buckets)) {
        return table;
    }
    // Held through the whole fill: the others wait for the complete table rather than
    // filling one of their own. A filler that dies leaves the lock abandoned and the table
    // unpublished, so the next process to ask fills it anew.
    table_lock guard;
    if (!guard.held()) {
        return {};
    }
    // Another process may have created it while this one waited.
    if (hash_table table = existing_table(number, buckets)) {
        return table;
    }
    filling[number] = new_table(number, buckets);
    fill(hash_table{number});
    publish(number, filling[number]);
    filling.erase(number);
    return hash_table{number};
}

hash_table hash_create(uint32_t buckets, int number) {
    return hash_create_filled(buckets, number, [](hash_table) {});
}

uint32_t hash_string(hash_table table, std::string_view key) {
    return bucket_of(key, view_of(table).size);
}

void hash_insert(hash_table table, std::string_view key, std::string_view value) {
    if (!table) {
        return;
    }
    uint32_t bucket = hash_string(table, key);
    table_lock guard;
    table_view view = view_of(table);
    // A table marked unusable has no buckets to write into.
    if (!guard.held() || view.buckets == 0) {
        return;
    }
    // The entry, then the key's copy, then the value's, back to back: one request to the
    // allocator for the three. A value equal to the one stored last in the same table is not
    // copied again: stored strings never change, and an entry names its value by offset.
    auto &s = state();
    const bool repeated =
        s.last_value_table == table.number && s.last_value != 0 && string_at(s.last_value) == value;
    const uint64_t key_size = key.size() + 1;
    const uint64_t value_size = repeated ? 0 : value.size() + 1;
    uint32_t entry = hash_memory_alloc(static_cast<uint32_t>(entry_size + key_size + value_size));
    uint32_t key_copy = entry + entry_size;
    uint32_t value_copy = repeated ? s.last_value : static_cast<uint32_t>(key_copy + key_size);
    uint8_t *p = bytes_at(entry, entry_size + key_size + value_size);
    std::memcpy(p + entry_size, key.data(), key.size());
    p[entry_size + key.size()] = 0;
    if (!repeated) {
        std::memcpy(p + entry_size + key_size, value.data(), value.size());
        p[entry_size + key_size + value.size()] = 0;
    }
    s.last_value_table = table.number;
    s.last_value = value_copy;
    store(entry, key_copy);
    store(entry + 4, value_copy);
    store(entry + 8, 0);
    append_entry(view, bucket, entry);
}

void hash_mark_unusable(hash_table table) {
    table_lock guard;
    uint32_t descriptor = table && attached() ? table_offset(table.number) : 0;
    if (guard.held() && descriptor != 0) {
        store(descriptor, 0);
    }
}

bool hash_is_usable(hash_table table) {
    return view_of(table).buckets != 0;
}

}  // namespace trove
