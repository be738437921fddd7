// The directory lock on POSIX: flock on the directory itself, so that the tree holds no file
// of the lock's own; the kernel gives it back when the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_lock.h"

namespace trove::platform {

namespace {

int held = -1;  // never closed at exit: the lock must outlast every exit handler

bool same_directory(int fd, const std::string &dir) {
    struct stat locked {
    }, named{};
    if (fstat(fd, &locked) != 0 || stat(dir.c_str(), &named) != 0)
        return false;
    return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace

bool lock_directory(const std::string &dir) {
    if (held >= 0)
        return true;
    for (;;) {
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int rc;
        while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        // The directory may have been removed, and perhaps made again, while this process
        // waited: only the lock of the directory under the name now counts.
        if (same_directory(fd, dir)) {
            held = fd;
            return true;
        }
        close(fd);
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0)
            return false;
    }
}

void unlock_directory() {
    if (held < 0)
        return;
    close(held);  // closing the descriptor gives the flock back
    held = -1;
}

}  // namespace trove::platform
