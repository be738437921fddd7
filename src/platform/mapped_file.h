// Files read through a read-only mapping of the whole file, with what tells whether a file
// has changed since it was last seen and whom it belongs to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace trove::platform {

/// What changes when a file is rewritten or replaced: which file the name reaches, its size
/// and the time of its last change, in nanoseconds.
struct file_stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const file_stamp &) const = default;
};

/// A regular file mapped read-only, whole. The mapping outlives the descriptor, which is
/// closed as soon as the file is mapped.
class mapped_file {
  public:
    mapped_file() = default;
    mapped_file(const mapped_file &) = delete;
    mapped_file &operator=(const mapped_file &) = delete;
    ~mapped_file();

    /// Maps the regular file `name`; false, with errno set, when it cannot be opened, is no
    /// regular file or cannot be mapped. An empty file maps to no bytes.
    bool open(const std::string &name);
    /// Maps the regular file that an open stream reads (the stream stays open).
    bool open(std::FILE *stream);
    void close();

    bool is_open() const { return open_; }
    const uint8_t *data() const { return data_; }
    uint64_t size() const { return stamp_.size; }
    const file_stamp &stamp() const { return stamp_; }
    /// The file belongs to the user this process runs as.
    bool owned_by_user() const { return owned_by_user_; }
    /// Both files have the same owner.
    bool same_owner(const mapped_file &other) const {
        return open_ && !owner_.empty() && owner_ == other.owner_;
    }
    /// Someone besides its owner may write it (its group or everyone, on POSIX).
    bool writable_by_others() const { return writable_by_others_; }

  private:
    bool map_descriptor(std::intptr_t descriptor);

    const uint8_t *data_ = nullptr;
    file_stamp stamp_;
    std::string owner_;
    bool owned_by_user_ = false;
    bool writable_by_others_ = false;
    bool open_ = false;
};

}  // namespace trove::platform
