// Where the entries of each ls-R come from in this process: its index (a file mapped
// read-only, or one this process built and could not write), or the shared database table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trove/hash.h"

namespace trove {

/// One ls-R as this process uses it.
struct db_source_info {
    std::string ls_r;
    /// The index file that answers for it; empty when its entries are in the shared table
    /// or in this process's memory.
    std::string index;
    /// An index this process built and could not write anywhere.
    bool in_memory = false;
};

/// For the process that fills the block: takes each ls-R found from a valid index, else
/// makes its index (loads it into the table when no index can be written), makes the
/// database table and records in the block where each ls-R came from. The table is marked
/// unusable when no ls-R had a usable entry.
hash_table db_load_sources(const std::vector<std::string> &files);
/// Every directory holding `name`: those of each ls-R in the order of the path and, within
/// one, of the file; then those of files entered later (generated fonts).
std::vector<std::string> db_lookup(std::string_view name);
/// The ls-R files in use and where each one's entries come from.
std::vector<db_source_info> db_source_list();
/// Forgets the sources (another block is attached, or this one is left).
void db_forget_sources();

}  // namespace trove
