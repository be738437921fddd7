// The named shared block of the hash tables and the lock that guards it: a named memory
// object that every process of one user maps, and a process-shared mutex that survives the
// death of its owner. Both belong to the calling user only.
#pragma once

#include <cstdint>
#include <string>

namespace trove::platform {

/// Outcome of opening or creating a named object. `error` carries the system error code.
enum class shm_status {
    ok,
    not_found,
    foreign,      ///< exists, but another user owns it or its mode is not 0600
    open_failed,  ///< the object could not be opened, created or sized
    map_failed,   ///< it exists, but could not be mapped
};

struct shm_result {
    shm_status status = shm_status::ok;
    int error = 0;
};

enum class lock_result { granted, abandoned, timed_out, failed };

/// The name of a per-user object: "/" + base + "." + the effective user id, a system-wide
/// name; or, where the user has a private runtime directory (XDG_RUNTIME_DIR, the user's own,
/// mode 0700), the file of that name in it, where no other user can take the name.
std::string user_object_name(const std::string &base);

/// Removes a named object; 0 or the system error code (tests and the last holder).
int remove_named_object(const std::string &name);

/// The lock: a robust, recursive, process-shared mutex in a small named object, beside the
/// facts that must outlive a dead owner: whether the block's creator finished filling it, and
/// whether the last holder retired the object. A process that opened a retired object just
/// before its name went away finds that out once it holds the mutex, and opens the name again.
class shared_lock {
  public:
    shared_lock() = default;
    shared_lock(const shared_lock &) = delete;
    shared_lock &operator=(const shared_lock &) = delete;
    ~shared_lock();

    shm_result open(const std::string &name);
    bool is_open() const { return state_ != nullptr; }
    /// Waits at most timeout_ms. `abandoned` means the previous owner died holding it; the
    /// caller owns it now and the mutex is usable again.
    lock_result lock(int timeout_ms);
    /// 0 or the system error code (EPERM when this process does not own it).
    int unlock();
    /// Releases every level this process holds (exit while initialising).
    void unlock_all();
    int depth() const { return depth_; }
    bool block_ready() const;
    void set_block_ready(bool ready);
    bool retired() const;
    /// For the last holder, while it holds the mutex: marks the object retired and removes
    /// its name.
    void retire(const std::string &name);
    /// Removes the name when it still names this retired object (its retirer died midway).
    /// Safe only while holding the retired mutex, which every process that tests it needs.
    void drop_retired_name(const std::string &name);
    void close();

  private:
    struct lock_state;
    lock_state *state_ = nullptr;
    /// Which object the name reached when it was opened.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    int depth_ = 0;
};

/// One process's view of the block: the object, its mapping and the holder mark, a shared
/// file lock that the kernel drops when the process dies.
class shared_mapping {
  public:
    shared_mapping() = default;
    shared_mapping(const shared_mapping &) = delete;
    shared_mapping &operator=(const shared_mapping &) = delete;
    ~shared_mapping();

    /// Maps an existing object whole; not_found when there is none.
    shm_result open_existing(const std::string &name);
    /// Creates a new, zero-filled object of `size` bytes (fails when the name exists). Only
    /// its first page is backed by memory yet: see reserve.
    shm_result create(const std::string &name, uint64_t size);
    /// A zero-filled block that no other process sees, backed as the shared one.
    shm_result create_private(uint64_t size);
    /// Backs bytes [from, to) of the object with memory before they are first written, those
    /// below `from` being backed already (storage handed out earlier, by any process). A
    /// memory file system that is full fails here, never as a fault at the write.
    shm_result reserve(uint64_t from, uint64_t to);

    /// Marks this process as a holder and tells whether it is the only one; false with
    /// errno set when the mark cannot be made.
    bool mark_holder(bool &alone);

    /// Enlarges the object to new_size and maps it whole.
    shm_result grow(uint64_t new_size);
    /// Maps the object again at `size` bytes, after another process enlarged it.
    shm_result remap(uint64_t size);
    /// The object's current size, or 0 when unknown.
    uint64_t object_size() const;

    uint8_t *data() const { return data_; }
    uint64_t mapped_size() const { return size_; }
    /// The system's handle of the object, as messages show it.
    int handle() const { return static_cast<int>(fd_); }
    bool is_open() const { return fd_ >= 0; }
    /// Unmaps and closes; 0 or the system error code of the first step that failed, with
    /// `failed_unmap` telling which.
    int close(bool &failed_unmap);
    void close();

  private:
    shm_result map_whole(uint64_t size);
    shm_result size_new_object(uint64_t size);
    /// A descriptor on POSIX, a handle on Windows; -1 when closed.
    std::intptr_t fd_ = -1;
    uint8_t *data_ = nullptr;
    uint64_t size_ = 0;
    /// The process that made the holder mark.
    int64_t holder_pid_ = 0;
    uint64_t reserved_ = 0;       ///< bytes from the start known to be backed
    uint64_t reserved_from_ = 0;  ///< where this process's first reservation began
};

}  // namespace trove::platform
