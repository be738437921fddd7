// Strings saved in the shared block beside the tables (the databases' top directories).
#include "trove/hash_block.h"
#include "trove/messages.h"

namespace trove {

using namespace hash_block;

void hash_save_strings(const std::vector<std::string> &strings) {
    hash_memory_require();
    if (!attached()) {
        trv_assertion_failed(module_name, "hash_bloc != NULL");
    }
    table_lock guard;
    if (!guard.held()) {
        return;
    }
    // The count goes in even when it is zero, and then no array is allocated and
    // field_saved_strings stays as it was. Restoring depends on this: it reads that field only for
    // a nonzero count.
    auto count = static_cast<uint32_t>(strings.size());
    store(field_saved_count, count);
    if (count == 0) {
        return;
    }
    // One 4-byte offset per string: three strings take 12 bytes, and the third offset sits at
    // array + 8.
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
        // The vector's strings own their text, so the result holds no pointers into the block.
        strings.emplace_back(string_at(load(array + 4 * i)));
    }
    return strings;
}

}  // namespace trove
