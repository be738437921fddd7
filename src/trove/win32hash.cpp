// The shared hash tables: one named block per user holds every table, so that the
// configuration and the filename databases are read once and then reused by each process
// that starts while the block exists. Everything in the block refers to everything else by
// offset, since each process maps it at an address of its own and remaps it when it grows.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/shared_block.h"
#include "trove/db.h"
#include "trove/hash.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace trove {

bool hash_lookup_numeric = false;

namespace {

constexpr const char *module_name = "win32hash";

// The header, hash_memory_description: all fields little-endian u32.
constexpr uint32_t header_size = 276;
constexpr uint32_t field_sig = 0;
constexpr uint32_t field_memory_size = 4;
constexpr uint32_t field_first_free = 8;
constexpr uint32_t field_tables = 12;
constexpr uint32_t field_saved_count = 268;
constexpr uint32_t field_saved_strings = 272;
constexpr int table_slots = 64;

constexpr uint32_t descriptor_size = 8;  // buckets, size
constexpr uint32_t entry_size = 12;      // key, value, next
constexpr uint64_t initial_block_size = 8388608;
constexpr uint64_t largest_block_size = 0x80000000u;  // the last doubling that u32 offsets reach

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
    /// The last entry this process linked into each bucket, by bucket array (see
    /// append_entry); forgotten whenever another block is attached.
    std::unordered_map<uint32_t, std::vector<uint32_t>> tails;
};

hash_state &state() {
    static hash_state s;
    return s;
}

bool attached() {
    return state().block.data() != nullptr;
}

uintptr_t view_address() {
    return reinterpret_cast<uintptr_t>(state().block.data());
}

[[noreturn]] void block_damaged() {
    trv_fatal(
        "The shared memory object %s is damaged; remove it, or set TROVE_SHM_NAME to a new "
        "name",
        state().block_name.c_str());
}

// ---- bounds-checked access to the block --------------------------------------------------

void refresh_view();

uint8_t *bytes_at(uint64_t offset, uint64_t length) {
    const auto &block = state().block;
    // The few reads made without the lock (a table's size, its descriptor) may reach into
    // storage that another process added since this one last looked.
    if (block.data() != nullptr && offset + length > block.mapped_size()) {
        refresh_view();
    }
    if (block.data() == nullptr || offset + length > block.mapped_size()) {
        block_damaged();
    }
    return block.data() + offset;
}

// Storage is handed out back to back without alignment, so every field is read and written
// byte by byte, in little-endian order on every processor.
uint32_t load(uint32_t offset) {
    const uint8_t *p = bytes_at(offset, 4);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void store(uint32_t offset, uint32_t value) {
    uint8_t *p = bytes_at(offset, 4);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

std::string_view string_at(uint32_t offset) {
    for (int pass = 0; pass < 2; ++pass) {
        const auto &block = state().block;
        if (offset != 0 && offset < block.mapped_size()) {
            const char *start = reinterpret_cast<const char *>(block.data() + offset);
            const void *end = std::memchr(start, 0, block.mapped_size() - offset);
            if (end != nullptr) {
                return std::string_view(start, static_cast<const char *>(end) - start);
            }
        }
        refresh_view();
    }
    block_damaged();
}

uint32_t table_offset(int number) {
    if (number < 0 || number >= table_slots) {
        return 0;
    }
    return load(field_tables + 4 * static_cast<uint32_t>(number));
}

/// Follows a chain, refusing one that loops (only a damaged block has one).
template <typename Visit>
void walk_chain(uint32_t head, Visit visit) {
    uint64_t limit = load(field_memory_size) / entry_size;
    for (uint32_t entry = head; entry != 0; entry = load(entry + 8)) {
        if (limit-- == 0) {
            block_damaged();
        }
        visit(entry);
    }
}

}  // namespace

// ---- locking ---------------------------------------------------------------------------------

namespace {

enum class lock_outcome { not_needed, granted, abandoned, refused };

bool holds(lock_outcome outcome) {
    return outcome != lock_outcome::refused;
}

/// Maps the block again when another process grew it since this one last looked.
void refresh_view() {
    auto &s = state();
    if (!attached() || s.is_private || s.block.mapped_size() < header_size) {
        return;
    }
    uint64_t size = load(field_memory_size);
    if (size <= s.block.mapped_size()) {
        return;
    }
    if (s.block.object_size() < size) {
        block_damaged();
    }
    platform::shm_result r = s.block.remap(size);
    if (r.status != platform::shm_status::ok) {
        trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", s.block.handle(), r.error);
    }
}

lock_outcome lock_block(bool force) {
    auto &s = state();
    if (s.is_private || (!force && !s.locking)) {
        return lock_outcome::not_needed;
    }
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("%s: Locking access to shared memory.\n", trv_program_name.c_str());
    }
    switch (s.lock.lock(s.lock_timeout_ms)) {
        case platform::lock_result::granted:
            if (trv_debugging(TRV_DEBUG_SHM)) {
                trv_trace("%s: Access to shared memory granted.\n", trv_program_name.c_str());
            }
            refresh_view();
            return lock_outcome::granted;
        case platform::lock_result::abandoned:
            trv_warning("Waiting to lock shared memory access abandoned!\n");
            refresh_view();
            return lock_outcome::abandoned;
        case platform::lock_result::timed_out:
            trv_warning("Timeout waiting to lock shared memory access!\n");
            return lock_outcome::refused;
        case platform::lock_result::failed:
            break;
    }
    return lock_outcome::refused;
}

/// One table operation's hold on the lock. After an abandoned wait this process owns the
/// lock and goes on; after a time-out it must leave the block alone.
class table_lock {
  public:
    table_lock() : outcome_(lock_block(false)) {}
    table_lock(const table_lock &) = delete;
    table_lock &operator=(const table_lock &) = delete;
    ~table_lock() {
        if (outcome_ == lock_outcome::granted || outcome_ == lock_outcome::abandoned) {
            hash_memory_unlock();
        }
    }
    bool held() const { return holds(outcome_); }

  private:
    lock_outcome outcome_;
};

}  // namespace

bool hash_memory_lock(bool force) {
    lock_outcome outcome = lock_block(force);
    return outcome == lock_outcome::granted || outcome == lock_outcome::not_needed;
}

void hash_memory_unlock() {
    auto &s = state();
    if (!s.locking || s.is_private) {
        return;
    }
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("%s: Releasing access to shared memory.\n", trv_program_name.c_str());
    }
    int rc = s.lock.unlock();
    if (rc != 0) {
        trv_fatal("%s: Can't ReleaseMutex() access to shared memory databases (Error %d)!\n",
                  trv_program_name.c_str(), rc);
    }
}

void hash_memory_set_lock_timeout(int milliseconds) {
    state().lock_timeout_ms = milliseconds;
}

// ---- allocation ------------------------------------------------------------------------------

namespace {

/// Doubles the block in place; false when it cannot grow any further. The object keeps its
/// name and every offset stays valid; a process that mapped it smaller remaps the next time
/// it takes the lock, or when a read without the lock reaches past its view.
bool grow_block() {
    auto &s = state();
    uint64_t next = static_cast<uint64_t>(load(field_memory_size)) * 2;
    if (next > largest_block_size) {
        return false;
    }
    platform::shm_result r = s.block.grow(next);
    if (r.status == platform::shm_status::map_failed) {
        trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", s.block.handle(), r.error);
    }
    if (r.status != platform::shm_status::ok) {
        return false;
    }
    store(field_memory_size, static_cast<uint32_t>(next));
    return true;
}

[[noreturn]] void memory_exhausted(uint64_t first_free) {
    std::fprintf(stderr,
                 "Memory exhausted: base = %" PRIxPTR ", first_free_address = %" PRIx64
                 ", size = %x\n",
                 view_address(), first_free, load(field_memory_size));
    std::fflush(stderr);
    trv_assertion_failed(module_name,
                         "(unsigned long)hash_bloc->first_free_address < (unsigned "
                         "long)hash_bloc->memory_size");
}

uint32_t copy_string(std::string_view text) {
    uint32_t offset = hash_memory_alloc(static_cast<uint32_t>(text.size() + 1));
    uint8_t *p = bytes_at(offset, text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return offset;
}

}  // namespace

uint32_t hash_memory_alloc(uint32_t bytes) {
    if (!attached()) {
        trv_assertion_failed(module_name, "hash_bloc != NULL");
    }
    uint64_t start = load(field_first_free);
    uint64_t end = start + bytes;
    // A request that no growth can satisfy stops before growing in vain.
    if (end >= largest_block_size) {
        memory_exhausted(end);
    }
    // A single request may need more than one doubling.
    while (end >= load(field_memory_size)) {
        if (!grow_block()) {
            memory_exhausted(end);
        }
    }
    store(field_first_free, static_cast<uint32_t>(end));
    state().total_allocated += bytes;
    return static_cast<uint32_t>(start);
}

// ---- attaching and detaching -----------------------------------------------------------------

namespace {

std::string base_name(const char *fallback, const char *suffix) {
    // One variable names both objects, so the lock takes a suffix of its own.
    const char *chosen = std::getenv("TROVE_SHM_NAME");
    if (chosen == nullptr || *chosen == '\0') {
        return fallback;
    }
    return std::string(chosen) + suffix;
}

[[noreturn]] void refuse_foreign(const std::string &name) {
    trv_fatal(
        "The shared memory object %s belongs to another user or is not private to you "
        "(mode 0600); remove it, or set TROVE_SHM_NAME to another name",
        name.c_str());
}

void remove_temp_file(const char *, const char *path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        return;
    }
    if (!std::filesystem::remove(path, ec) && ec) {
        std::fprintf(stderr, "%s: can't delete file %s (error %d)\n", trv_program_name.c_str(),
                     path, ec.value());
        std::fflush(stderr);
    }
}

bool header_is_sound() {
    const auto &block = state().block;
    return block.mapped_size() >= header_size && load(field_sig) == header_size &&
           load(field_memory_size) <= block.mapped_size();
}

void register_cleanup() {
    auto &s = state();
    if (!s.cleanup_registered) {
        s.cleanup_registered = true;
        std::atexit(hash_memory_cleanup);
    }
}

void open_lock() {
    auto &s = state();
    platform::shm_result r = s.lock.open(s.lock_name);
    if (r.status == platform::shm_status::foreign) {
        refuse_foreign(s.lock_name);
    }
    if (r.status != platform::shm_status::ok) {
        trv_fatal("Can't CreateMutex() for shared memory locking (Error %d)!\n", r.error);
    }
}

/// Opens the lock and takes it. The lock met may be one that the last holder retired just
/// after this process opened it; then its name is opened again.
lock_outcome open_and_take_lock() {
    auto &s = state();
    s.block_name = platform::user_object_name(base_name("trv_hash_memory", ""));
    s.lock_name = platform::user_object_name(base_name("trv_initialization", "_lock"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        open_lock();
        lock_outcome outcome = lock_block(true);
        if (!holds(outcome) || !s.lock.retired()) {
            return outcome;
        }
        s.lock.drop_retired_name(s.lock_name);
        s.lock.unlock_all();
        s.lock.close();
    }
    trv_fatal("Can't CreateMutex() for shared memory locking (Error %d)!\n", EAGAIN);
}

void start_header(uint64_t size) {
    store(field_sig, header_size);
    store(field_memory_size, static_cast<uint32_t>(size));
    store(field_first_free, header_size);
}

void check_created(const platform::shm_result &r) {
    if (r.status == platform::shm_status::map_failed) {
        trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", state().block.handle(), r.error);
    }
    if (r.status != platform::shm_status::ok) {
        trv_fatal("Can't CreateFileMapping() of size %lu (Error %d)!\n",
                  static_cast<unsigned long>(initial_block_size), r.error);
    }
}

void create_block() {
    auto &s = state();
    check_created(s.block.create(s.block_name, initial_block_size));
    s.created = true;
    s.lock.set_block_ready(false);
    register_cleanup();
    start_header(initial_block_size);
}

/// Without the lock this process cannot share safely, so it keeps tables of its own.
void attach_private() {
    state().tails.clear();
    auto &s = state();
    s.is_private = true;
    check_created(s.block.create_private(initial_block_size));
    s.created = true;
    register_cleanup();
    start_header(initial_block_size);
}

/// Drops a block nobody can use any more: every holder is gone, or its creator died before
/// it was filled. The files it downloaded go with it.
void discard_block() {
    auto &s = state();
    if (header_is_sound()) {
        hash_map(TRV_HASH_URL_FILES, remove_temp_file);
    }
    s.block.close();
    platform::remove_named_object(s.block_name);
}

void reuse_block() {
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("Reusing global hash tables at %" PRIxPTR ".\n", view_address());
    }
    if (state().block.mapped_size() < header_size || load(field_sig) != header_size) {
        trv_assertion_failed(module_name, "hash_bloc->sig == sizeof(hash_memory_description)");
    }
    refresh_view();
    register_cleanup();
    trv_db_restore_dir_list(hash_restore_strings());
    first_search = false;
}

/// Two processes starting at once: the block is opened or created only while the lock is
/// held, so the second one always finds the block of the first and reuses it.
void attach_shared(bool rebuild) {
    state().tails.clear();
    auto &s = state();
    platform::shm_result r = s.block.open_existing(s.block_name);
    if (r.status == platform::shm_status::foreign) {
        refuse_foreign(s.block_name);
    }
    if (r.status == platform::shm_status::open_failed ||
        r.status == platform::shm_status::map_failed) {
        trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", s.block.handle(), r.error);
    }
    if (r.status == platform::shm_status::ok) {
        bool alone = false;
        if (!s.block.mark_holder(alone)) {
            trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", s.block.handle(), errno);
        }
        // Opening and marking both happen under the lock, so "alone" means every earlier
        // holder died without cleaning up.
        if (!alone && !rebuild) {
            reuse_block();
            return;
        }
        discard_block();
    }
    create_block();
}

}  // namespace

void hash_memory_init() {
    auto &s = state();
    if (attached()) {
        // Still initialising (hash_create attached first): the lock is held already, and a
        // second level would outlast hash_memory_init_done.
        if (s.locking) {
            s.locking = false;
            hash_memory_lock(true);
        }
        return;
    }
    s.locking = false;
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("%s: Start of hash tables initialisation.\n", trv_program_name.c_str());
    }
    lock_outcome outcome = open_and_take_lock();
    if (!holds(outcome)) {
        attach_private();
        return;
    }
    attach_shared(outcome == lock_outcome::abandoned && !s.lock.block_ready());
}

void hash_memory_init_done() {
    auto &s = state();
    if (attached() && !s.is_private) {
        s.lock.set_block_ready(true);
    }
    s.locking = true;
    hash_memory_unlock();
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("%s: End of hash tables initialisation.\n", trv_program_name.c_str());
    }
}

namespace {

/// Takes the lock for the clean-up, unless this process holds it still from its start.
bool lock_for_cleanup() {
    auto &s = state();
    if (s.is_private) {
        return true;
    }
    if (!s.locking) {
        return s.lock.depth() > 0;
    }
    return holds(lock_block(true));
}

void detach_view() {
    auto &s = state();
    uintptr_t address = view_address();
    int handle = s.block.handle();
    bool failed_unmap = false;
    int error = s.block.close(failed_unmap);
    if (error != 0 && failed_unmap) {
        trv_warning("Can't UnMapViewOfFile(%" PRIxPTR ") (Error %d)!\n", address, error);
    } else if (error != 0) {
        trv_warning("Can't CloseHandle(%x) (Error %d)!\n", handle, error);
    }
}

}  // namespace

void hash_memory_cleanup() {
    auto &s = state();
    if (!attached()) {
        return;
    }
    bool owned = lock_for_cleanup();
    if (owned) {
        bool alone = false;
        // The last holder to leave takes the block and its downloads with it, so that the
        // next process reads the configuration afresh.
        if (s.is_private || (s.block.mark_holder(alone) && alone)) {
            hash_map(TRV_HASH_URL_FILES, remove_temp_file);
            if (!s.is_private) {
                platform::remove_named_object(s.block_name);
                s.lock.retire(s.lock_name);
            }
        }
    }
    detach_view();
    if (owned && !s.is_private) {
        if (s.locking) {
            hash_memory_unlock();
        } else {
            s.lock.unlock_all();
        }
    }
    s.lock.close();
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("Cleaned up global hash tables, %ld memory was allocated.\n",
                  static_cast<long>(s.total_allocated));
    }
    s.locking = false;
    s.created = false;
    s.is_private = false;
    s.total_allocated = 0;
}

// ---- tables ----------------------------------------------------------------------------------

namespace {

/// Upper case for ASCII letters only: a fixed mapping, so that every process of every
/// locale hashes alike, and the same letters that lookups compare without case.
unsigned char ascii_upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(static_cast<unsigned char>(a[i])) !=
            ascii_upper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct table_view {
    uint32_t buckets = 0;  // offset of the bucket array; 0 for a table marked unusable
    uint32_t size = 0;
};

table_view view_of(hash_table table) {
    if (!table || !attached()) {
        return {};
    }
    uint32_t descriptor = table_offset(table.number);
    if (descriptor == 0) {
        return {};
    }
    return table_view{load(descriptor), load(descriptor + 4)};
}

uint32_t chain_head(const table_view &view, uint32_t bucket) {
    return load(view.buckets + 4 * bucket);
}

// Chains keep insertion order, so a new entry goes behind the last one. Real trees put
// thousands of files under one name (README, Makefile): walking to the tail at every insert
// would make loading a database quadratic. So the last entry this process linked is kept
// per bucket; entries never move and are never removed, so it is still in the chain, and
// only what other processes appended since is walked.
void append_entry(const table_view &view, uint32_t bucket, uint32_t entry) {
    std::vector<uint32_t> &tails = state().tails[view.buckets];
    if (tails.size() != view.size) {
        tails.assign(view.size, 0);
    }
    uint32_t last = tails[bucket] != 0 ? tails[bucket] : chain_head(view, bucket);
    tails[bucket] = entry;
    if (last == 0) {
        store(view.buckets + 4 * bucket, entry);
        return;
    }
    walk_chain(load(last + 8), [&](uint32_t e) { last = e; });
    store(last + 8, entry);
}

std::string lookup_trace(std::string_view key, const std::vector<std::string> &values) {
    std::string line = "hash_lookup(" + std::string(key) + ") =>";
    if (values.empty()) {
        return line + " (nil)\n";
    }
    for (const auto &value : values) {
        char number[32];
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

hash_table hash_get_table(int number) {
    if (!attached()) {
        trv_assertion_failed(module_name, "hash_memory != NULL");
    }
    return table_offset(number) != 0 ? hash_table{number} : hash_table{};
}

hash_table hash_create(uint32_t buckets, int number) {
    if (!attached()) {
        hash_memory_init();
    }
    TRV_ASSERT(module_name, number >= 0 && number < table_slots && buckets > 0);
    auto existing = [&]() -> hash_table {
        uint32_t descriptor = table_offset(number);
        if (descriptor != 0 && load(descriptor + 4) != buckets) {
            trv_assertion_failed(module_name, "size == ret->size");
        }
        return descriptor != 0 ? hash_table{number} : hash_table{};
    };
    if (hash_table table = existing()) {
        return table;
    }
    table_lock guard;
    if (!guard.held()) {
        return {};
    }
    // Another process may have created it while this one waited.
    if (hash_table table = existing()) {
        return table;
    }
    if (trv_debugging(TRV_DEBUG_SHM)) {
        trv_trace("Hash: creating %u of size %u\n", static_cast<unsigned>(number), buckets);
    }
    uint32_t descriptor = hash_memory_alloc(descriptor_size);
    uint32_t array = hash_memory_alloc(4 * buckets);
    std::memset(bytes_at(array, 4ull * buckets), 0, 4ull * buckets);
    store(descriptor, array);
    store(descriptor + 4, buckets);
    // Published last, so that no process ever meets a half-made table.
    store(field_tables + 4 * static_cast<uint32_t>(number), descriptor);
    return hash_table{number};
}

uint32_t hash_string(hash_table table, std::string_view key) {
    uint32_t size = view_of(table).size;
    if (size == 0) {
        return 0;
    }
    uint32_t h = 0;
    for (char c : key) {
        h = (ascii_upper(static_cast<unsigned char>(c)) + h + h) % size;
    }
    return h;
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
    uint32_t entry = hash_memory_alloc(entry_size);
    uint32_t key_copy = copy_string(key);
    uint32_t value_copy = copy_string(value);
    store(entry, key_copy);
    store(entry + 4, value_copy);
    store(entry + 8, 0);
    append_entry(view, bucket, entry);
}

std::vector<std::string> hash_lookup(hash_table table, std::string_view key) {
    std::vector<std::string> values;
    if (!table) {
        return values;
    }
    uint32_t bucket = hash_string(table, key);
    table_lock guard;
    if (!guard.held()) {
        return values;
    }
    table_view view = view_of(table);
    if (view.buckets != 0) {
        walk_chain(chain_head(view, bucket), [&](uint32_t entry) {
            if (same_key(string_at(load(entry)), key)) {
                values.emplace_back(string_at(load(entry + 4)));
            }
        });
    }
    if (trv_debugging(TRV_DEBUG_HASH)) {
        trv_trace("%s", lookup_trace(key, values).c_str());
    }
    return values;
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
                std::fprintf(stderr, " %s=>%s", string_at(load(entry)).data(),
                             string_at(load(entry + 4)).data());
            });
            std::fputc('\n', stderr);
        }
        total += count;
    }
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

void hash_save_strings(const std::vector<std::string> &strings) {
    if (!attached()) {
        trv_assertion_failed(module_name, "hash_bloc != NULL");
    }
    table_lock guard;
    if (!guard.held()) {
        return;
    }
    auto count = static_cast<uint32_t>(strings.size());
    store(field_saved_count, count);
    if (count == 0) {
        return;
    }
    uint32_t array = hash_memory_alloc(4 * count);
    store(field_saved_strings, array);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t copy = copy_string(strings[i]);
        store(array + 4 * i, copy);
    }
}

std::vector<std::string> hash_restore_strings() {
    std::vector<std::string> strings;
    if (!attached()) {
        return strings;
    }
    uint32_t count = load(field_saved_count);
    uint32_t array = count != 0 ? load(field_saved_strings) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        strings.emplace_back(string_at(load(array + 4 * i)));
    }
    return strings;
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

// ---- status ----------------------------------------------------------------------------------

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
        default:
            return "";
    }
}

bool hash_memory_attach_existing() {
    auto &s = state();
    if (attached()) {
        return true;
    }
    if (!holds(open_and_take_lock())) {
        s.lock.close();
        return false;
    }
    platform::shm_result r = s.block.open_existing(s.block_name);
    if (r.status == platform::shm_status::foreign) {
        refuse_foreign(s.block_name);
    }
    bool alone = true;
    bool found = r.status == platform::shm_status::ok && s.block.data() != nullptr &&
                 s.block.mark_holder(alone) && !alone && header_is_sound();
    if (found) {
        refresh_view();
        register_cleanup();
        s.locking = true;
    } else {
        // Nobody holds a block, so nobody needs this lock either.
        s.block.close();
        s.lock.retire(s.lock_name);
    }
    s.lock.unlock();
    return found;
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
    info.exists = true;
    info.created_here = state().created;
    info.size = load(field_memory_size);
    info.used = load(field_first_free);
    for (int number = 0; number < table_slots; ++number) {
        if (table_offset(number) == 0) {
            continue;
        }
        table_view view = view_of(hash_table{number});
        hash_table_info table{number, view.buckets != 0 ? view.size : 0, 0};
        for (uint32_t bucket = 0; view.buckets != 0 && bucket < view.size; ++bucket) {
            walk_chain(chain_head(view, bucket), [&](uint32_t) { ++table.entries; });
        }
        info.tables.push_back(table);
    }
    return info;
}

}  // namespace trove
