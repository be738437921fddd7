// Storage in the shared block: handed out back to back and never freed; the block doubles
// in place when it is full.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

using namespace hash_block;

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

}  // namespace

uint32_t hash_block::copy_string(std::string_view text) {
    uint32_t offset = hash_memory_alloc(static_cast<uint32_t>(text.size() + 1));
    uint8_t *p = bytes_at(offset, text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return offset;
}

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
    // Memory is reserved for storage only when it is handed out, so that a run pays for what
    // it uses; a memory file system too full for it ends here, not in a fault at a write.
    if (state().block.reserve(start, end).status != platform::shm_status::ok) {
        memory_exhausted(end);
    }
    store(field_first_free, static_cast<uint32_t>(end));
    state().total_allocated += bytes;
    return static_cast<uint32_t>(start);
}

}  // namespace trove
