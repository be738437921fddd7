// This process's view of the shared block and bounds-checked access to it by offset.
#include "trove/hash_block.h"

#include <cstring>

#include "trove/messages.h"

namespace trove::hash_block {

// Holds the single hash_state of this process and turns block offsets into addresses in its
// current mapping. An access past the view reaches bytes_beyond_view, which lets refresh_view
// remap to the size recorded in the header, then checks the range again and stops the program if
// it still lies outside.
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

uint8_t *bytes_beyond_view(uint64_t offset, uint64_t length) {
    const auto &block = state().block;
    // The few reads made without the lock (a table's size, its descriptor) may reach into
    // storage that another process added since this one last looked.
    if (block.data() != nullptr) {
        refresh_view();
    }
    if (block.data() == nullptr || offset + length > block.mapped_size()) {
        block_damaged();
    }
    return block.data() + offset;
}

// Tails and the last value are offsets into one particular block, and last_tails points into the
// map cleared here, so they are all reset together.
void forget_tails() {
    auto &s = state();
    s.tails.clear();
    s.last_tails = nullptr;
    s.last_tails_buckets = 0;
    s.last_value_table = -1;
    s.last_value = 0;
}

// The second pass searches again after a remap; offset 0, or text with no terminator inside the
// view, ends as damage.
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
    // Table 3, for instance, has its link at 12 + 4 * 3 = 24.
    return load_link(field_tables + 4 * static_cast<uint32_t>(number));
}

void refresh_view() {
    auto &s = state();
    // Without a fully mapped header, the load below would come back here through bytes_beyond_view
    // without end.
    if (!attached() || s.is_private || s.block.mapped_size() < header_size) {
        return;
    }
    uint64_t size = load(field_memory_size);
    if (size <= s.block.mapped_size()) {
        return;
    }
    // A recorded size larger than the object itself cannot come from growth, so it is refused
    // before mapping.
    if (s.block.object_size() < size) {
        block_damaged();
    }
    platform::shm_result r = s.block.remap(size);
    if (r.status != platform::shm_status::ok) {
        trv_fatal("Can't MapViewOfFile(%x) (Error %d)!\n", s.block.handle(), r.error);
    }
}

}  // namespace trove::hash_block
