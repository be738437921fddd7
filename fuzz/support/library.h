// The search library started for targets that reach it: no configuration file, no
// database, a shared block of this process's own, and fresh tables for every input.
#pragma once

namespace fuzz {

/// Starts the library once per process: a block name of the process's own, configuration
/// and database paths that name nothing, a fixed home.
void start_library();
/// Drops the block and everything the last input put into its tables, so that the next
/// table created starts in a new, empty block.
void fresh_tables();

}  // namespace fuzz
