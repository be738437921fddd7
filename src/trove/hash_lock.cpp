// The lock of the shared block: taken for the whole initialisation, then for one table
// operation at a time.
#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

namespace hash_block {

// Takes and gives back the block's lock, for the initialisation and for single operations. While
// locking is false, unforced requests get not_needed and hash_memory_unlock does nothing, so the
// initialisation keeps its hold until hash_memory_init_done sets locking. Private tables skip the
// lock altogether. table_lock pairs lock_block with hash_memory_unlock for one operation.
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
            // An earlier holder may have grown the block, so the view catches up before anything
            // is read.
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

// The outcomes not_needed and refused took no hold, so there is nothing to give back for them.
table_lock::~table_lock() {
    if (outcome_ == lock_outcome::granted || outcome_ == lock_outcome::abandoned) {
        hash_memory_unlock();
    }
}

}  // namespace hash_block

using namespace hash_block;

// Stricter than holds(): an abandoned wait gives false here, although this process then owns the
// lock.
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

// Read at each wait, so a new value counts from the next lock_block on.
void hash_memory_set_lock_timeout(int milliseconds) {
    state().lock_timeout_ms = milliseconds;
}

}  // namespace trove
