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
};

struct directory_entry {
    std::string name;
    /// Known without a further query (from the listing itself); false when unknown or not one.
    bool is_directory = false;
    bool type_known = false;
};

class file_system {
public:
    virtual ~file_system() = default;
    virtual fs_result attributes(const std::string &name, file_attributes &out) = 0;
    /// An existing name that is not a directory and that this process may read.
    virtual bool readable_file(const std::string &name) = 0;
    virtual fs_result list_directory(const std::string &name, std::vector<directory_entry> &out) = 0;
    virtual std::FILE *open(const std::string &name, const char *mode) = 0;
};

/// The file system in use: the real one unless a test installed another.
file_system &current_file_system();
/// Installs a replacement (tests); nullptr restores the real file system.
void set_file_system(file_system *replacement);

}  // namespace trove::platform
