// Support for tests that need real files: a temporary tree removed with everything in it, and
// whole-file reading and writing.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

/// A temporary directory, removed with everything in it (even what the test made
/// unwritable). In a child of run_in_child that replays the test, it is the test's own tree,
/// which the child leaves in place.
class temp_tree {
  public:
    /// The directory is made race-free under the system's temporary directory, with the given
    /// mode (0755 when a test switches to another user that must read it; on Win32 only the
    /// owner's write bit counts).
    explicit temp_tree(const std::string &prefix = "trove-test", int mode = 0700);
    ~temp_tree();
    temp_tree(const temp_tree &) = delete;
    temp_tree &operator=(const temp_tree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &relative) const { return root_ + "/" + relative; }
    /// Writes the file, making its directories; its full name.
    std::string write(const std::string &relative, const std::string &content,
                      int mode = 0644) const;
    std::string mkdir(const std::string &relative) const;
    std::string read(const std::string &relative) const;
    /// The names directly in the tree, sorted.
    std::vector<std::string> names() const;

  private:
    std::string root_;
    bool borrowed_ = false;
};

/// The names directly in a directory, sorted; none when it cannot be listed.
std::vector<std::string> names_in(const std::string &dir);
/// Every file and directory below `root`, by its path relative to it ('/' between the parts),
/// with the file's contents or "<dir>": what a tree holds, to compare two states of it.
std::map<std::string, std::string> files_below(const std::string &root);
/// The files of such a listing, without the directories, in order.
std::vector<std::string> file_names(const std::map<std::string, std::string> &files);

/// The whole file; empty when it cannot be read.
std::string read_file(const std::string &name);
/// Writes (truncating) the whole file and gives it mode.
void write_file(const std::string &name, const std::string &content, int mode = 0644);

/// The text with every "\r\n" made "\n": for text that a Win32 program wrote.
std::string unix_line_ends(std::string text);

}  // namespace test_support
