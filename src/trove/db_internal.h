// What the database readers, the lookup and the loader share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trove/hash.h"

namespace trove::db_index {
struct ls_r_stamp;
}

namespace trove {

/// The database table's buckets at the least; more for large ls-R files (db_buckets_for).
constexpr uint32_t db_table_buckets = 15991;
constexpr uint32_t alias_table_buckets = 1009;
/// The database table's buckets when every ls-R is answered by its index: it then holds only
/// the files entered later (fonts made during a run), and a full-sized array would cost a
/// cold lookup the memory it touches.
constexpr uint32_t entered_only_buckets = 1009;

/// The top directories of the loaded databases, each ending with a separator.
extern std::vector<std::string> db_dir_list;

/// The warnings for an ls-R that gave no usable entry.
void warn_unusable_ls_r(const std::string &file_name);
/// Reads one ls-R file into the table; true when it held a usable entry. The stamp of the
/// file read is stored in *stamp when it is given.
bool read_ls_r_file(hash_table table, const std::string &file_name,
                    db_index::ls_r_stamp *stamp = nullptr);
/// True when a directory line names a directory whose name begins with ".".
bool has_hidden_component(std::string_view line);
/// Reads one aliases file into the table; true when the file could be opened.
bool read_alias_file(hash_table table, const std::string &file_name);
/// Whether a file name recorded in a database lies in (or, through "//", below) the
/// directories a path element names.
bool match(std::string_view file, std::string_view element);
/// Buckets for a database table that will hold the files' lines: about one for each line the
/// files' size suggests, so that chains stay short, and never fewer than db_table_buckets.
uint32_t db_buckets_for(const std::vector<std::string> &files);
/// A table that exists and has its buckets.
bool db_table_usable(hash_table table);

}  // namespace trove
