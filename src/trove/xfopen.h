// Reading text files line by line, and the open and close that end the program on failure
// (module xfopen).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace trove {

/// The next line without its line break (LF, CR or CR LF); nullopt at end of file. A last
/// line without a line break is returned too.
std::optional<std::string> read_text_line(std::FILE *f);
/// Opens through trv_traced_fopen; on failure "<invocation>: <name>: <error>" and exit 1.
std::FILE *xfopen(const char *filename, const char *mode);
/// Closes through trv_traced_fclose; on failure as xfopen, with filename.
void xfclose(std::FILE *f, const char *filename);

}  // namespace trove
