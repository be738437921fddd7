// Attaching to the shared block: opening or creating it under the lock, reusing a block
// that other processes filled, and discarding one that nobody can use any more.
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <string>

#include "trove/db.h"
#include "trove/hash_block.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace trove {

using namespace hash_block;

namespace {

std::string base_name(const char *fallback, const char *suffix) {
    // One variable names both objects, so the lock takes a suffix of its own.
    const char *chosen = std::getenv("TROVE_SHM_NAME");
    if (chosen == nullptr || *chosen == '\0') {
        return fallback;
    }
    return std::string(chosen) + suffix;
}

/// An object under one of this user's names that is not the user's alone may be another
/// user's doing: it is left alone, and this process goes on with tables of its own, as after
/// a lock time-out, rather than letting anyone stop the user's every run.
void warn_foreign(const std::string &name) {
    trv_warning(
        "The shared memory object %s belongs to another user or is not private to you "
        "(mode 0600); this process keeps tables of its own. Set TROVE_SHM_NAME to another "
        "name, or XDG_RUNTIME_DIR to a directory of yours with mode 0700",
        name.c_str());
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

/// False when the lock's name is taken by an object that is not the user's alone.
bool open_lock() {
    auto &s = state();
    platform::shm_result r = s.lock.open(s.lock_name);
    if (r.status == platform::shm_status::foreign) {
        warn_foreign(s.lock_name);
        return false;
    }
    if (r.status != platform::shm_status::ok) {
        trv_fatal("Can't CreateMutex() for shared memory locking (Error %d)!\n", r.error);
    }
    return true;
}

/// Opens the lock and takes it. The lock met may be one that the last holder retired just
/// after this process opened it; then its name is opened again.
lock_outcome open_and_take_lock() {
    auto &s = state();
    s.block_name = platform::user_object_name(base_name("trv_hash_memory", ""));
    s.lock_name = platform::user_object_name(base_name("trv_initialization", "_lock"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!open_lock()) {
            return lock_outcome::refused;
        }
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
    forget_tails();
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
    forget_tails();
    auto &s = state();
    platform::shm_result r = s.block.open_existing(s.block_name);
    if (r.status == platform::shm_status::foreign) {
        warn_foreign(s.block_name);
        s.lock.unlock_all();
        attach_private();
        return;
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

void hash_memory_defer_init(void (*attach)()) {
    state().deferred_init = attached() ? nullptr : attach;
}

void hash_memory_require() {
    auto &s = state();
    if (s.deferred_init != nullptr && !attached()) {
        // Cleared first: the attaching itself reaches the tables.
        void (*attach)() = s.deferred_init;
        s.deferred_init = nullptr;
        attach();
    }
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

bool hash_memory_attach_existing() {
    auto &s = state();
    hash_memory_require();
    if (attached()) {
        return true;
    }
    if (!holds(open_and_take_lock())) {
        s.lock.close();
        return false;
    }
    platform::shm_result r = s.block.open_existing(s.block_name);
    if (r.status == platform::shm_status::foreign) {
        warn_foreign(s.block_name);
        s.lock.unlock();
        return false;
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

}  // namespace trove
