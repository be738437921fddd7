// The search library started for targets that reach it: a shared block of this process's
// own, configuration and database paths into a directory tree in memory, and a fresh state
// (new tables, configuration not yet read) for every input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fuzz {

/// Starts the library once per process. TEXMFCNF names tree_path("cnf"), TEXFONTMAPS
/// tree_path("map"), TEXMFDBS tree_path("db"); those directories start empty.
void start_library();
/// A file or directory of the tree, which lives in memory (on /dev/shm) and goes at exit.
std::string tree_path(std::string_view relative);
/// Makes the tree's file `relative` hold `text`.
void write_tree_file(std::string_view relative, std::string_view text);
/// Drops the block and everything the last input left in the library: the next table created
/// starts in a new, empty block and the next lookup reads the configuration again.
void fresh_tables();
/// Runs `body`; a fatal message of the library inside it ends the body instead of the
/// process. True when the body ran to its end.
bool run_library(const std::function<void()> &body);

}  // namespace fuzz
