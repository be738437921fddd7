// Filling one table with many entries at once (a database's load): what every insertion
// would resolve again is resolved once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "trove/hash_block.h"

namespace trove::hash_block {

/// Inserts into one table for a process that fills it alone: the lock is held from the
/// start to the end (a no-op while the library initialises, when it is held already); the
/// table's buckets, its size and the ends of its chains are resolved once; storage is taken
/// from the block in large steps, each reserved in one call; and an entry is linked behind
/// the last of its chain, known to this process, without walking the chain. The storage not
/// used is given back at the end.
class bulk_inserter {
  public:
    /// `expected_bytes` is the storage the entries are thought to take.
    bulk_inserter(hash_table table, uint64_t expected_bytes);
    ~bulk_inserter();
    bulk_inserter(const bulk_inserter &) = delete;
    bulk_inserter &operator=(const bulk_inserter &) = delete;

    /// Adds (key, value). `value_again` tells that value is the one given last, whose copy
    /// the entry then shares.
    void insert(std::string_view key, std::string_view value, bool value_again);

  private:
    uint32_t take(uint64_t bytes);
    void link(uint32_t bucket, uint32_t entry);

    table_lock guard_;
    table_view view_;
    std::vector<uint32_t> *tails_ = nullptr;
    uint64_t next_ = 0;  // the next free byte of the storage taken
    uint64_t end_ = 0;   // its end
    uint64_t step_ = 0;  // what the next step takes at the least
    uint32_t last_value_ = 0;
};

}  // namespace trove::hash_block
