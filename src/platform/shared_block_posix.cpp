// POSIX named shared memory for the block, a robust process-shared mutex for the lock, and
// shared flock()s as holder marks, which the kernel drops with the process that held them.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/shared_block.h"

namespace trove::platform {

namespace {

constexpr uint32_t lock_magic = 0x4c565254;  // "TRVL": set-up of the mutex is complete
// The block's memory is reserved in steps of at least this much as its storage is handed out.
constexpr uint64_t reserve_step = 8192;

/// XDG_RUNTIME_DIR when it names a directory of this user's own that no one else may enter;
/// empty otherwise.
std::string private_runtime_dir() {
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (dir == nullptr || dir[0] != '/' || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid() || (st.st_mode & 07777) != 0700) {
        return {};
    }
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return name == "/" ? std::string() : name;
}

/// Objects in the private runtime directory are files there, named by their path; the others
/// are named shared memory.
bool is_file_name(const std::string &name) {
    const std::string dir = private_runtime_dir();
    return !dir.empty() && name.size() > dir.size() + 1 && name.compare(0, dir.size(), dir) == 0 &&
           name[dir.size()] == '/';
}

int open_object(const std::string &name, int flags, mode_t mode) {
    if (is_file_name(name)) {
        return ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    }
    return shm_open(name.c_str(), flags, mode);
}

int unlink_object(const std::string &name) {
    return is_file_name(name) ? unlink(name.c_str()) : shm_unlink(name.c_str());
}

bool owned_by_user(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 07777) == 0600;
}

shm_result fail(shm_status status, int error) {
    return shm_result{status, error};
}

/// Opens the named object as the user's own, creating it when absent. Creation is
/// exclusive, so that an object someone else planted under the name is never adopted
/// without the owner and mode check.
shm_result open_user_object(const std::string &name, bool may_create, int &fd, bool &created) {
    created = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (may_create) {
            fd = open_object(name, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                created = true;
                // The mode asked for is narrowed by the umask; the check wants exactly 0600.
                if (fchmod(fd, 0600) != 0) {
                    int error = errno;
                    ::close(fd);
                    unlink_object(name);
                    return fail(shm_status::open_failed, error);
                }
                return {};
            }
            if (errno != EEXIST) {
                return fail(shm_status::open_failed, errno);
            }
        }
        fd = open_object(name, O_RDWR, 0);
        if (fd >= 0) {
            if (owned_by_user(fd)) {
                return {};
            }
            ::close(fd);
            fd = -1;
            return fail(shm_status::foreign, EPERM);
        }
        // Anything under the name that cannot be opened as a file of the user's (a link, a
        // directory, a device someone planted) is someone else's doing as much as a foreign
        // object; only a lack of resources is a failure of this process's own.
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EINTR) {
            return fail(shm_status::open_failed, errno);
        }
        if (errno != ENOENT) {
            return fail(shm_status::foreign, errno);
        }
        if (!may_create) {
            return fail(shm_status::not_found, ENOENT);
        }
        // Removed between the two opens: try again.
    }
    return fail(shm_status::open_failed, EAGAIN);
}

timespec deadline_after(int timeout_ms) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += timeout_ms / 1000;
    t.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

}  // namespace

std::string user_object_name(const std::string &base) {
    return private_runtime_dir() + "/" + base + "." + std::to_string(geteuid());
}

int remove_named_object(const std::string &name) {
    return unlink_object(name) == 0 ? 0 : errno;
}

// ---- the lock -------------------------------------------------------------------------

struct shared_lock::lock_state {
    uint32_t magic;
    uint32_t block_ready;
    uint32_t retired;
    pthread_mutex_t mutex;
};

namespace {

int init_mutex(pthread_mutex_t *mutex) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        return rc;
    }
    // Recursive like the kernel mutexes this design started from, robust so that a dead
    // owner is reported instead of blocking everyone, shared because processes use it.
    rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    if (rc == 0) {
        rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    }
    if (rc == 0) {
        rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    }
    if (rc == 0) {
        rc = pthread_mutex_init(mutex, &attr);
    }
    pthread_mutexattr_destroy(&attr);
    return rc;
}

}  // namespace

shared_lock::~shared_lock() {
    close();
}

shm_result shared_lock::open(const std::string &name) {
    close();
    int fd = -1;
    bool created = false;
    shm_result r = open_user_object(name, true, fd, created);
    if (r.status != shm_status::ok) {
        return r;
    }
    // Whoever comes first sets the mutex up; the others wait here until it is usable.
    flock(fd, LOCK_EX);
    struct stat st {};
    int error = fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && static_cast<size_t>(st.st_size) < sizeof(lock_state) &&
        ftruncate(fd, sizeof(lock_state)) != 0) {
        error = errno;
    }
    void *p = error != 0
                  ? MAP_FAILED
                  : mmap(nullptr, sizeof(lock_state), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (error == 0 && p == MAP_FAILED) {
        error = errno;
    }
    if (error == 0) {
        auto *state = static_cast<lock_state *>(p);
        if (state->magic != lock_magic) {
            error = init_mutex(&state->mutex);
            state->block_ready = 0;
            state->retired = 0;
            state->magic = error == 0 ? lock_magic : 0;
        }
        if (error == 0) {
            state_ = state;
            device_ = st.st_dev;
            inode_ = st.st_ino;
        } else {
            munmap(p, sizeof(lock_state));
        }
    }
    flock(fd, LOCK_UN);
    ::close(fd);
    return error == 0 ? shm_result{} : fail(shm_status::open_failed, error);
}

lock_result shared_lock::lock(int timeout_ms) {
    if (state_ == nullptr) {
        return lock_result::failed;
    }
    timespec deadline = deadline_after(timeout_ms);
    int rc = pthread_mutex_clocklock(&state_->mutex, CLOCK_MONOTONIC, &deadline);
    if (rc == 0) {
        ++depth_;
        return lock_result::granted;
    }
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&state_->mutex);
        ++depth_;
        return lock_result::abandoned;
    }
    return rc == ETIMEDOUT ? lock_result::timed_out : lock_result::failed;
}

int shared_lock::unlock() {
    if (state_ == nullptr) {
        return EINVAL;
    }
    int rc = pthread_mutex_unlock(&state_->mutex);
    if (rc == 0 && depth_ > 0) {
        --depth_;
    }
    return rc;
}

void shared_lock::unlock_all() {
    while (depth_ > 0 && unlock() == 0) {
    }
    depth_ = 0;
}

bool shared_lock::block_ready() const {
    return state_ != nullptr && state_->block_ready != 0;
}

void shared_lock::set_block_ready(bool ready) {
    if (state_ != nullptr) {
        state_->block_ready = ready ? 1 : 0;
    }
}

bool shared_lock::retired() const {
    return state_ != nullptr && state_->retired != 0;
}

void shared_lock::retire(const std::string &name) {
    if (state_ != nullptr) {
        state_->retired = 1;
        unlink_object(name);
    }
}

void shared_lock::drop_retired_name(const std::string &name) {
    int fd = open_object(name, O_RDONLY, 0);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    bool same = fstat(fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
    ::close(fd);
    if (same && retired()) {
        unlink_object(name);
    }
}

void shared_lock::close() {
    // A mutex still held stays mapped: at the process's end the kernel marks it as left by a
    // dead owner, so the next process is told at once ("abandoned") instead of waiting out
    // its time-out. Unmapped, the kernel could not reach it.
    if (state_ != nullptr && depth_ == 0) {
        munmap(state_, sizeof(lock_state));
    }
    state_ = nullptr;
    depth_ = 0;
}

// ---- the block ------------------------------------------------------------------------

shared_mapping::~shared_mapping() {
    close();
}

shm_result shared_mapping::map_whole(uint64_t size) {
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        return fail(shm_status::map_failed, errno);
    }
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
    data_ = static_cast<uint8_t *>(p);
    size_ = size;
    return {};
}

shm_result shared_mapping::open_existing(const std::string &name) {
    close();
    bool created = false;
    int fd = -1;
    shm_result r = open_user_object(name, false, fd, created);
    if (r.status != shm_status::ok) {
        return r;
    }
    fd_ = fd;
    uint64_t size = object_size();
    // An object that was never sized has nothing to map; its emptiness tells the caller.
    return size == 0 ? shm_result{} : map_whole(size);
}

/// Sizes a new object without reserving its memory, reserves what its header needs, and maps
/// it whole: pages are reserved as the allocator reaches them (reserve).
shm_result shared_mapping::size_new_object(uint64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        return fail(shm_status::open_failed, errno);
    }
    shm_result r = map_whole(size);
    return r.status == shm_status::ok ? reserve(0, 1) : r;
}

shm_result shared_mapping::create(const std::string &name, uint64_t size) {
    close();
    int fd = open_object(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return fail(shm_status::open_failed, errno);
    }
    fd_ = fd;
    int rc = fchmod(fd_, 0600) != 0 ? errno : 0;
    bool alone = false;
    if (rc == 0 && !mark_holder(alone)) {
        rc = errno;
    }
    shm_result r = rc == 0 ? size_new_object(size) : fail(shm_status::open_failed, rc);
    if (r.status != shm_status::ok) {
        close();
        unlink_object(name);
    }
    return r;
}

shm_result shared_mapping::create_private(uint64_t size) {
    close();
    fd_ = memfd_create("trv_hash_memory", MFD_CLOEXEC);
    if (fd_ < 0) {
        return fail(shm_status::open_failed, errno);
    }
    holder_pid_ = getpid();
    shm_result r = size_new_object(size);
    if (r.status != shm_status::ok) {
        close();
    }
    return r;
}

shm_result shared_mapping::reserve(uint64_t from, uint64_t to) {
    if (to <= reserved_) {
        return {};
    }
    if (to > size_) {
        return fail(shm_status::open_failed, EINVAL);
    }
    // Reserving a page is a write into the memory file system: a full one fails here, where
    // the caller can report it, instead of killing the process at its first write. A step
    // ahead of the need keeps the calls few while the tables fill.
    uint64_t start = std::max(reserved_, from - from % 4096);
    if (reserved_ == 0) {
        reserved_from_ = start;
    }
    // Ahead by a quarter of what this process stored so far: a process that fills the
    // tables reserves in growing steps, one that adds an entry to a large block a small one.
    uint64_t ahead = std::max(reserve_step, (to - reserved_from_) / 4);
    uint64_t end = std::min(size_, (to + ahead + reserve_step - 1) / reserve_step * reserve_step);
    // Populating the pages for writing allocates them and maps them in one call, instead of
    // a fault at each first write; it reports a failure where the write would have faulted.
    // Kernels without it reserve them through the file.
    int rc = madvise(data_ + start, end - start, MADV_POPULATE_WRITE) == 0 ? 0 : errno;
    if (rc == EINVAL) {
        rc = posix_fallocate(fd_, static_cast<off_t>(start), static_cast<off_t>(end - start));
    }
    if (rc != 0) {
        return fail(shm_status::open_failed, rc);
    }
    reserved_ = end;
    return {};
}

bool shared_mapping::mark_holder(bool &alone) {
    alone = false;
    // A forked child shares its parent's mark and cannot tell the two apart.
    if (holder_pid_ != 0 && holder_pid_ != getpid()) {
        return true;
    }
    alone = flock(fd_, LOCK_EX | LOCK_NB) == 0;
    // A refused conversion drops the shared mark as well, so it is taken again either way;
    // no other process tests marks meanwhile, since every test runs under the lock.
    if (flock(fd_, LOCK_SH) != 0) {
        return false;
    }
    holder_pid_ = getpid();
    return true;
}

shm_result shared_mapping::grow(uint64_t new_size) {
    // Only the size: the new storage is reserved as it is handed out.
    if (object_size() < new_size && ftruncate(fd_, static_cast<off_t>(new_size)) != 0) {
        return fail(shm_status::open_failed, errno);
    }
    return map_whole(new_size);
}

shm_result shared_mapping::remap(uint64_t size) {
    return map_whole(size);
}

uint64_t shared_mapping::object_size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

int shared_mapping::close(bool &failed_unmap) {
    failed_unmap = false;
    int error = 0;
    if (data_ != nullptr && munmap(data_, size_) != 0) {
        error = errno;
        failed_unmap = true;
    }
    data_ = nullptr;
    size_ = 0;
    if (fd_ >= 0 && ::close(fd_) != 0 && error == 0) {
        error = errno;
    }
    fd_ = -1;
    holder_pid_ = 0;
    reserved_ = 0;
    reserved_from_ = 0;
    return error;
}

void shared_mapping::close() {
    bool failed_unmap = false;
    close(failed_unmap);
}

}  // namespace trove::platform
