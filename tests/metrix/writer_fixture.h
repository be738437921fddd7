// Helpers for the tests of code assignment and the TFM and VPL writers: a clean model with
// characters made by hand, a child process for fatal paths, and temporary output files.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"
#include "metrix/model.h"

namespace metrix_out_test {

/// Resets the converter's state and its message context, so that a message shows no line.
void clean_model();

/// A new character; it enters adobe_by_code when 0 <= code < 256.
metrix::adobe_char &add_char(const std::string &name, int code, int width, int llx = 0, int lly = 0,
                             int urx = 0, int ury = 0);
/// Adds a composite part to `ch`.
void add_part(metrix::adobe_char &ch, const std::string &name, int dx, int dy);

/// What a child process that ran `body` left: its exit status, output and errors.
using child_result = test_support::run_result;
/// The child ends at once (no at-exit handlers) with status 0 unless `body` exits itself.
child_result run_in_child(const std::function<void()> &body);

/// A temporary file in a tree of its own, removed when the object goes; a child of
/// run_in_child writes the test's own file.
class temp_file {
  public:
    temp_file();
    ~temp_file();
    temp_file(const temp_file &) = delete;
    temp_file &operator=(const temp_file &) = delete;
    const std::string &path() const { return path_; }
    /// Opens the file for binary writing (truncating); the object closes it.
    std::FILE *open_for_writing();
    /// Closes the writing stream and returns the file's whole content.
    std::string contents();

  private:
    test_support::temp_tree dir_{"metrix-out"};
    std::string path_;
    std::FILE *stream_ = nullptr;
};

std::vector<unsigned char> to_bytes(const std::string &s);

/// Runs bin/metrix with `args` in `dir`, its fonts found in the test data directory and a
/// shared block of its own; returns the exit status.
int run_metrix(const std::vector<std::string> &args, const std::string &dir);

}  // namespace metrix_out_test
