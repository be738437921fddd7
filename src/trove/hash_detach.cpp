// Leaving the shared block: the last holder to leave takes the block and the files it
// downloaded with it.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "trove/db_sources.h"
#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

using namespace hash_block;

void hash_block::remove_temp_file(const char *, const char *path) {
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
            // Ending in the middle of a fill (a fatal error): the table was never published,
            // so the lock the fill holds can go as well.
            if (!s.filling.empty()) {
                s.lock.unlock_all();
            }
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
    s.filling.clear();
    db_forget_sources();
}

}  // namespace trove
