// The file-access seam: every attribute query, readable test, directory listing and open of
// the search goes through here, so that tests can replace the disk with a recording fake.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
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

/// How the system compares file names: without regard to the case of ASCII letters on
/// Windows, whose file systems ignore it, and byte for byte on POSIX, where two spellings are
/// two files.
#ifdef _WIN32
inline constexpr bool file_names_ignore_case = true;
/// Whether a name too long for the file system is tried again with its components shortened
/// (the system's limit is per component there; POSIX never shortens, so the retry could
/// report another file than the one asked for).
inline constexpr bool shortens_long_names = true;
#else
inline constexpr bool file_names_ignore_case = false;
inline constexpr bool shortens_long_names = false;
#endif

inline char name_fold(char c) {
    return file_names_ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool same_name_char(char a, char b) {
    return name_fold(a) == name_fold(b);
}
inline bool name_starts_with(std::string_view name, std::string_view prefix) {
    if constexpr (!file_names_ignore_case) {
        return name.starts_with(prefix);
    }
    if (name.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!same_name_char(name[i], prefix[i])) {
            return false;
        }
    }
    return true;
}
/// Hash and equality of names as the system compares them, for keyed containers.
struct name_hash {
    size_t operator()(std::string_view name) const {
        if constexpr (!file_names_ignore_case) {
            return std::hash<std::string_view>()(name);
        }
        std::string folded(name);
        for (char &c : folded) {
            c = name_fold(c);
        }
        return std::hash<std::string>()(folded);
    }
};
struct name_equal {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && name_starts_with(a, b);
    }
};

/// The system's own file system (one file per platform).
file_system &system_file_system();
/// The file system in use: the real one unless a test installed another.
file_system &current_file_system();
/// Installs a replacement (tests); nullptr restores the real file system.
void set_file_system(file_system *replacement);

}  // namespace trove::platform
