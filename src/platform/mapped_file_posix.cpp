// Read-only mappings on POSIX: open, fstat, mmap; the owner is the file's uid.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mapped_file.h"

namespace trove::platform {

namespace {

// Folds the modification time into a single nanosecond count: 2 s and 5 ns become 2000000005. The
// cast comes first so that the product is computed in 64 bits.
file_stamp stamp_from(const struct stat &st) {
    return file_stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

mapped_file::~mapped_file() {
    close();
}

// Leaves the descriptor open for its caller to close, and expects any earlier mapping to be gone
// already: both open() overloads call close() first.
bool mapped_file::map_descriptor(std::intptr_t descriptor) {
    const int fd = static_cast<int>(descriptor);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    stamp_ = stamp_from(st);
    owner_ = std::to_string(st.st_uid);
    owned_by_user_ = st.st_uid == geteuid();
    writable_by_others_ = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // mmap rejects a length of zero, so an empty file counts as open with data_ null.
    if (stamp_.size > 0) {
        void *p = mmap(nullptr, stamp_.size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            return false;
        }
        data_ = static_cast<const uint8_t *>(p);
    }
    open_ = true;
    return true;
}

bool mapped_file::open(const std::string &name) {
    close();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool mapped = map_descriptor(fd);
    // The mapping outlives the descriptor, but ::close may overwrite the errno that explains a
    // failed mapping.
    const int error = errno;
    ::close(fd);
    errno = error;
    return mapped;
}

bool mapped_file::open(std::FILE *stream) {
    close();
    return stream != nullptr && map_descriptor(fileno(stream));
}

void mapped_file::close() {
    // stamp_.size is the length of the mapping, so unmapping must come before the stamp is
    // cleared.
    if (data_ != nullptr) {
        munmap(const_cast<uint8_t *>(data_), stamp_.size);
    }
    data_ = nullptr;
    stamp_ = {};
    open_ = false;
}

}  // namespace trove::platform
