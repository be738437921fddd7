// The fixed facts of the 45 formats: the rows from which each format's record is built.
#pragma once

#include <string>
#include <vector>

#include "trove/trove.h"

namespace trove {

struct trv_format_row {
    const char *type_name;
    /// The variables that may give the path, in order of trial; null-ended. Empty for the
    /// two formats whose variable is named after the program.
    const char *const *variables;
    /// Null-ended, or null when the format has none.
    const char *const *default_suffixes;
    const char *const *other_suffixes;
    bool search_only_with_suffix;
    bool binary_mode;
    const char *generation_program;
    const char *extra_program_args;
};

/// The row of a format in 0 to 44.
const trv_format_row &trv_format_row_of(trv_file_format format);
/// The format's compiled-in path; for the two program formats it follows the program name.
std::string trv_compile_time_path(trv_file_format format);
/// The variable names of a format, the program formats' name computed.
std::vector<std::string> trv_format_variables(trv_file_format format);
/// True for the formats whose files are named after the program (rows 39 and 40).
bool trv_is_program_format(trv_file_format format);

}  // namespace trove
