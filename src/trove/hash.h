// The shared hash tables (module win32hash): string-to-string tables with case-insensitive
// keys that keep every value in insertion order, all inside one shared block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

enum trv_hash_table_number : int {
    TRV_HASH_CNF = 0,
    TRV_HASH_DB = 1,
    TRV_HASH_ALIAS_DB = 2,
    TRV_HASH_FONTMAP = 3,
    TRV_HASH_LINKS = 4,
    TRV_HASH_URL_FILES = 6,
    /// Where each ls-R of the database table came from (see db_sources.cpp).
    TRV_HASH_DB_FILES = 7,
};

/// A table handle: the table's number. It stays valid when the block grows and is remapped,
/// since every operation resolves the number under the lock. `number < 0` is "no table".
struct hash_table {
    int number = -1;
    explicit operator bool() const { return number >= 0; }
};

void hash_memory_init();
void hash_memory_init_done();
/// Puts attaching off until an operation needs the block: `attach` runs once, at the first
/// such operation (or hash_memory_require), and attaches, fills and ends the initialisation.
/// So work that never reaches a table (a help text, a usage error) costs no block.
void hash_memory_defer_init(void (*attach)());
/// Runs the deferred attaching now, when one is pending.
void hash_memory_require();
bool hash_memory_lock(bool force);
void hash_memory_unlock();
uint32_t hash_memory_alloc(uint32_t bytes);
hash_table hash_get_table(int number);
hash_table hash_create(uint32_t buckets, int number);
/// Creates table `number` and runs fill on it under the lock, publishing it only when the
/// fill has ended: no other process ever meets it half-filled, and a fill cut short by the
/// death of its process leaves no table behind. An existing table is returned untouched.
hash_table hash_create_filled(uint32_t buckets, int number,
                              const std::function<void(hash_table)> &fill);
uint32_t hash_string(hash_table table, std::string_view key);
void hash_insert(hash_table table, std::string_view key, std::string_view value);
/// Every value of key, in insertion order; empty when there is none.
std::vector<std::string> hash_lookup(hash_table table, std::string_view key);
/// Appends the values of key whose entries lie at offsets from `from` up to `to` in the
/// block, in insertion order, without a trace: storage is handed out in order, so a range of
/// offsets is what one load added.
void hash_lookup_between(hash_table table, std::string_view key, uint32_t from, uint32_t to,
                         std::vector<std::string> &values);
/// The trace of a lookup, "hash_lookup(KEY) => VALUE...", under TRV_DEBUG_HASH.
void hash_trace_lookup(std::string_view key, const std::vector<std::string> &values);
/// The offset the next storage will have (first_free_address).
uint32_t hash_memory_next_offset();
void hash_print(hash_table table, bool summary_only);
void hash_map(int number, void (*fn)(const char *key, const char *value));
void hash_save_strings(const std::vector<std::string> &strings);
std::vector<std::string> hash_restore_strings();
/// Marks a table that holds nothing (its bucket offset set to 0).
void hash_mark_unusable(hash_table table);
bool hash_is_usable(hash_table table);

/// Runs at exit: the last process to leave deletes the downloaded files and removes the
/// block. Tests call it to detach; hash_memory_init may then attach again.
void hash_memory_cleanup();
/// Attaches to a block that other processes hold, without ever creating one; false when
/// there is none (status reports).
bool hash_memory_attach_existing();
/// The wait for the lock, 25,000 ms unless a test shortens it.
void hash_memory_set_lock_timeout(int milliseconds);

struct hash_table_info {
    int number = 0;
    uint32_t buckets = 0;  ///< 0 when the table is marked unusable
    uint32_t entries = 0;
};

struct hash_block_info {
    bool exists = false;
    bool created_here = false;
    uint32_t size = 0;  ///< memory_size
    uint32_t used = 0;  ///< first_free_address
    std::vector<hash_table_info> tables;
};

/// The block as this process sees it, attaching to an existing one if need be.
hash_block_info hash_block_status();
/// "TRV_HASH_CNF", ...; "" for a number without a name.
const char *hash_table_name(int number);

/// Set while the lookups of directory link counts are traced, so values print as numbers
/// (the decimal number a value's text begins with).
extern bool hash_lookup_numeric;

}  // namespace trove
