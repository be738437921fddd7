// Files that replace others only when complete: a new file is written beside its target under
// a race-free temporary name and renamed over the target at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace trove::platform {

/// Which file a name or stream reaches (device and inode).
struct file_identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const file_identity &) const = default;
};

/// The regular file the stream reads, or none (a pipe, a device, an error).
std::optional<file_identity> regular_file_identity(std::FILE *stream);
/// The regular file the name reaches, following links, or none.
std::optional<file_identity> regular_file_identity(const std::string &name);

/// A file being written in place of `target`.
struct replacement_file {
    std::FILE *stream = nullptr;
    /// The temporary beside the target; empty when the target is no regular file (a device or
    /// a pipe), which is then written directly.
    std::string temp_name;
    /// The file that the temporary replaces: the name's final target when it is a link.
    std::string target;
};

/// Opens a replacement for `name` for binary writing; none, with errno set, on failure. A new
/// temporary gets the mode of the file it replaces, else the mode a new file would get.
std::optional<replacement_file> open_replacement(const std::string &name);
/// Opens a new file to be put in place of `name` whatever is there now (a file that is not
/// trusted is replaced, never reused): none, with errno set, on failure. The file is the
/// user's alone when `user_only`, else readable by all (writable by its owner only).
std::optional<replacement_file> open_new_replacement(const std::string &name, bool user_only);
/// Puts the closed temporary in place of its target; false, with errno set, on failure.
bool install_replacement(const replacement_file &file);
/// Removes the temporary, if any (its stream must be closed or abandoned).
void discard_replacement(const replacement_file &file);

}  // namespace trove::platform
