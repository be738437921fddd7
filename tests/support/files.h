// Support for tests that need real files: a temporary tree removed with everything in it, and
// whole-file reading and writing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

/// A temporary directory, removed with everything in it (even what the test made
/// unwritable).
class temp_tree {
  public:
    /// The directory is made race-free under the system's temporary directory, with the given
    /// mode (0755 when a test switches to another user that must read it).
    explicit temp_tree(const std::string &prefix = "trove-test", mode_t mode = 0700);
    ~temp_tree();
    temp_tree(const temp_tree &) = delete;
    temp_tree &operator=(const temp_tree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &relative) const { return root_ + "/" + relative; }
    /// Writes the file, making its directories; its full name.
    std::string write(const std::string &relative, const std::string &content,
                      mode_t mode = 0644) const;
    std::string mkdir(const std::string &relative) const;
    std::string read(const std::string &relative) const;
    /// The names directly in the tree, sorted.
    std::vector<std::string> names() const;

  private:
    std::string root_;
};

/// The whole file; empty when it cannot be read.
std::string read_file(const std::string &name);
/// Writes (truncating) the whole file and gives it mode.
void write_file(const std::string &name, const std::string &content, mode_t mode = 0644);

}  // namespace test_support
