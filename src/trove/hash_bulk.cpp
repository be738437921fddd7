// Filling one table in bulk: the lock held throughout, storage taken in large steps, and
// entries linked behind the chain ends this process knows.
#include "trove/hash_bulk.h"

#include <algorithm>
#include <cstring>

namespace trove::hash_block {

namespace {

// Storage beyond what was expected is taken in steps of at least this much, so that a load
// that was thought smaller than it is still reserves its memory in few calls. (The first step
// is what was expected, no more: a small memory file system must hold a small load.)
constexpr uint64_t least_step = uint64_t{1} << 16;

void put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

bulk_inserter::bulk_inserter(hash_table table, uint64_t expected_bytes)
    : view_(guard_.held() ? view_of(table) : table_view{}),
      step_(std::max<uint64_t>(expected_bytes, 1)) {
    if (view_.buckets != 0) {
        tails_ = &tails_of(view_.buckets);
        if (tails_->size() != view_.size) {
            tails_->assign(view_.size, 0);
        }
    }
}

bulk_inserter::~bulk_inserter() {
    // What was taken and not used goes back: nothing else took storage meanwhile, since this
    // process held the lock and inserted only through here.
    if (end_ != 0 && load(field_first_free) == end_) {
        store(field_first_free, static_cast<uint32_t>(next_));
        state().total_allocated -= end_ - next_;
    }
}

uint32_t bulk_inserter::take(uint64_t bytes) {
    if (next_ + bytes > end_) {
        if (end_ != 0 && load(field_first_free) == end_) {
            store(field_first_free, static_cast<uint32_t>(next_));
            state().total_allocated -= end_ - next_;
        }
        const uint64_t size = std::max(bytes, step_);
        next_ = hash_memory_alloc(static_cast<uint32_t>(size));
        end_ = next_ + size;
        step_ = std::max(step_ / 2, least_step);
    }
    const uint64_t at = next_;
    next_ += bytes;
    return static_cast<uint32_t>(at);
}

void bulk_inserter::link(uint32_t bucket, uint32_t entry) {
    uint32_t &tail = (*tails_)[bucket];
    uint32_t last = tail;
    tail = entry;
    if (last == 0) {
        // A chain this process has not appended to yet: its end is looked for once.
        last = chain_head(view_, bucket);
        if (last == 0) {
            store_link(view_.buckets + 4 * bucket, entry);
            return;
        }
        walk_chain(load(last + 8), [&](uint32_t e) { last = e; });
    }
    store_link(last + 8, entry);
}

void bulk_inserter::insert(std::string_view key, std::string_view value, bool value_again) {
    if (view_.buckets == 0) {
        return;
    }
    const bool shared = value_again && last_value_ != 0;
    const uint64_t key_size = key.size() + 1;
    const uint64_t value_size = shared ? 0 : value.size() + 1;
    const uint32_t entry = take(entry_size + key_size + value_size);
    uint8_t *p = bytes_at(entry, entry_size + key_size + value_size);
    const uint32_t key_copy = entry + entry_size;
    std::memcpy(p + entry_size, key.data(), key.size());
    p[entry_size + key.size()] = 0;
    if (!shared) {
        last_value_ = static_cast<uint32_t>(key_copy + key_size);
        std::memcpy(p + entry_size + key_size, value.data(), value.size());
        p[entry_size + key_size + value.size()] = 0;
    }
    put32(p, key_copy);
    put32(p + 4, last_value_);
    put32(p + 8, 0);
    link(bucket_of(key, view_.size), entry);
}

}  // namespace trove::hash_block
