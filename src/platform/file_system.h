// The file-access seam: every attribute query, readable test, directory listing and open of
// the search goes through here, so that tests can replace the disk with a recording fake.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace trove::platform {

enum class fs_result { ok, not_found, error };

struct file_attributes {
    bool is_directory = false;
    uint64_t link_count = 0;
    /// Identity of the object, to tell a directory met again through a symbolic link.
    uint64_t device = 0;
    uint64_t inode = 0;
    /// Bytes in the file (0 for what is not a regular file).
    uint64_t size = 0;
    /// The system's error number when the query failed.
    int error = 0;
};

struct directory_entry {
    std::string name;
    /// Known without a further query (from the listing itself); false when unknown or not one.
    bool is_directory = false;
    bool type_known = false;
    /// A symbolic link; its target's identity is in device and inode when it is a directory.
    bool is_link = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};

class file_system {
  public:
    virtual ~file_system() = default;
    /// Attributes of the name, symbolic links followed.
    virtual fs_result attributes(const std::string &name, file_attributes &out) = 0;
    /// ok for an existing name that is not a directory and that this process may read;
    /// otherwise error is the system's error number (EISDIR for a directory).
    virtual fs_result readable_file(const std::string &name, int &error) = 0;
    /// The entries of a directory in the file system's order, "." and ".." left out; a
    /// symbolic link to a directory is a directory.
    virtual fs_result list_directory(const std::string &name,
                                     std::vector<directory_entry> &out) = 0;
    virtual std::FILE *open(const std::string &name, const char *mode) = 0;
};

/// The file system in use: the real one unless a test installed another.
file_system &current_file_system();
/// Installs a replacement (tests); nullptr restores the real file system.
void set_file_system(file_system *replacement);

}  // namespace trove::platform
