// What the files of the shared hash tables (module win32hash) share: the layout of the block,
// this process's view of it, bounds-checked access by offset, and the lock. Everything in the
// block refers to everything else by offset, since each process maps it at an address of its
// own and remaps it when it grows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/shared_block.h"
#include "trove/hash.h"

namespace trove::hash_block {

inline constexpr const char *module_name = "win32hash";

// The header, hash_memory_description: all fields little-endian u32.
inline constexpr uint32_t header_size = 276;
inline constexpr uint32_t field_sig = 0;
inline constexpr uint32_t field_memory_size = 4;
inline constexpr uint32_t field_first_free = 8;
inline constexpr uint32_t field_tables = 12;
inline constexpr uint32_t field_saved_count = 268;
inline constexpr uint32_t field_saved_strings = 272;
inline constexpr int table_slots = 64;

inline constexpr uint32_t descriptor_size = 8;  // buckets, size
inline constexpr uint32_t entry_size = 12;      // key, value, next
inline constexpr uint64_t initial_block_size = 8388608;
inline constexpr uint64_t largest_block_size = 0x80000000u;  // the last doubling u32 offsets reach

struct hash_state {
    platform::shared_lock lock;
    platform::shared_mapping block;
    std::string block_name;
    std::string lock_name;
    bool locking = false;  // hash_locking
    bool created = false;  // hash_created
    /// No lock could be had at start: the tables are this process's own.
    bool is_private = false;
    bool cleanup_registered = false;
    int lock_timeout_ms = 25000;
    uint64_t total_allocated = 0;  // hash_total_allocated
    /// Attaches and fills the block at the first operation that needs it (see
    /// hash_memory_defer_init); null once it ran.
    void (*deferred_init)() = nullptr;
    /// The last entry this process linked into each bucket, by bucket array (see
    /// append_entry); forgotten whenever another block is attached.
    std::unordered_map<uint32_t, std::vector<uint32_t>> tails;
    /// The entry of `tails` used last, and its bucket array: a database's load inserts into
    /// one table hundreds of thousands of times. Reset with `tails`.
    uint32_t last_tails_buckets = 0;
    std::vector<uint32_t> *last_tails = nullptr;
    /// The value this process stored last, and its table: a database gives the same
    /// directory to every name of a block of lines, so they share one copy (see hash_insert).
    int last_value_table = -1;
    uint32_t last_value = 0;
    /// The descriptors of the tables this process is filling, by number: seen by this
    /// process alone until the fill ends and they are published.
    std::unordered_map<int, uint32_t> filling;
};

hash_state &state();
bool attached();
uintptr_t view_address();
[[noreturn]] void block_damaged();

// ---- bounds-checked access to the block (hash_block.cpp) -----------------------------------

/// Maps the block again when another process grew it since this one last looked.
void refresh_view();
/// bytes_at for what lies beyond this process's view: remaps, or stops on a damaged block.
uint8_t *bytes_beyond_view(uint64_t offset, uint64_t length);

inline uint8_t *bytes_at(uint64_t offset, uint64_t length) {
    const auto &block = state().block;
    if (block.data() != nullptr && offset + length <= block.mapped_size()) {
        return block.data() + offset;
    }
    return bytes_beyond_view(offset, length);
}

// Storage is handed out back to back without alignment, so every field is read and written
// as bytes, in little-endian order on every processor.
inline uint32_t load(uint32_t offset) {
    const uint8_t *p = bytes_at(offset, 4);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void store(uint32_t offset, uint32_t value) {
    uint8_t *p = bytes_at(offset, 4);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

/// Forgets the chain tails this process knew (another block is attached).
void forget_tails();
std::string_view string_at(uint32_t offset);
uint32_t table_offset(int number);

/// Stores `value` at `offset` as the link that makes what it points to reachable (a bucket's
/// first entry, an entry's next, a published table): everything written before it is seen
/// by a reader that follows the link, which lets lookups read published tables without the
/// lock (hash_lookup).
inline void store_link(uint32_t offset, uint32_t value) {
    std::atomic_thread_fence(std::memory_order_release);
    store(offset, value);
}

/// Loads a link that store_link wrote: what it points to is then seen whole.
inline uint32_t load_link(uint32_t offset) {
    uint32_t value = load(offset);
    std::atomic_thread_fence(std::memory_order_acquire);
    return value;
}

/// Follows a chain, refusing one that loops (only a damaged block has one).
template <typename Visit>
void walk_chain(uint32_t head, Visit visit) {
    uint64_t limit = load(field_memory_size) / entry_size;
    for (uint32_t entry = head; entry != 0; entry = load_link(entry + 8)) {
        if (limit-- == 0) {
            block_damaged();
        }
        visit(entry);
    }
}

// ---- locking (hash_lock.cpp) ----------------------------------------------------------------

enum class lock_outcome { not_needed, granted, abandoned, refused };

inline bool holds(lock_outcome outcome) {
    return outcome != lock_outcome::refused;
}

lock_outcome lock_block(bool force);

/// One table operation's hold on the lock. After an abandoned wait this process owns the
/// lock and goes on; after a time-out it must leave the block alone.
class table_lock {
  public:
    table_lock() : outcome_(lock_block(false)) {}
    table_lock(const table_lock &) = delete;
    table_lock &operator=(const table_lock &) = delete;
    ~table_lock();
    bool held() const { return holds(outcome_); }

  private:
    lock_outcome outcome_;
};

// ---- allocation (hash_alloc.cpp) ------------------------------------------------------------

uint32_t copy_string(std::string_view text);

// ---- tables (hash_table.cpp) ----------------------------------------------------------------

/// Upper case for ASCII letters only: a fixed mapping, so that every process of every locale
/// hashes alike, and the same letters that lookups compare without case.
inline unsigned char ascii_upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

/// Keys compare without regard to the case of ASCII letters.
bool same_key(std::string_view a, std::string_view b);

/// The bucket of a key in a table of `size` buckets (0 for none). Each step of the hash is
/// h = (c + 2h) mod size, with c the byte upper-cased (ASCII letters only, the letters that
/// keys compare without). Below 2^31 - 255 buckets no step overflows 32 bits, so the
/// remainder of the sum taken whole is the same, and one division does for a key instead of
/// one a byte; the sum is reduced only before it could overflow.
inline uint32_t bucket_of(std::string_view key, uint32_t size) {
    if (size == 0) {
        return 0;
    }
    if (size < (1u << 31) - 255) {
        uint64_t sum = 0;
        for (char c : key) {
            sum = sum * 2 + ascii_upper(c);
            if (sum >= (uint64_t{1} << 62)) {
                sum %= size;
            }
        }
        return static_cast<uint32_t>(sum % size);
    }
    uint32_t h = 0;
    for (char c : key) {
        h = (ascii_upper(c) + h + h) % size;
    }
    return h;
}

/// The last entry this process linked into each bucket of the array at `buckets` (0 where
/// it linked none), kept across insertions so that appending needs no walk to the tail.
std::vector<uint32_t> &tails_of(uint32_t buckets);

struct table_view {
    uint32_t buckets = 0;  // offset of the bucket array; 0 for a table marked unusable
    uint32_t size = 0;
};

table_view view_of(hash_table table);
uint32_t chain_head(const table_view &view, uint32_t bucket);

// ---- the end of the block (hash_detach.cpp) -------------------------------------------------

/// Deletes a downloaded file named in table 6, reporting a failure and going on.
void remove_temp_file(const char *, const char *path);

}  // namespace trove::hash_block
