// The real file system: stat, access and directory listings. The listing takes entry types
// from the directory records' d_type, so that only symbolic links and entries of unknown type
// cost a stat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_system.h"

namespace trove::platform {
namespace {

// Errors that mean the name cannot exist count as not_found; others, such as EACCES, are errors.
fs_result failure(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? fs_result::not_found
                                                                        : fs_result::error;
}

// Lets unique_ptr end a listing on every return; it is not called for the null of a failed
// opendir.
struct dir_closer {
    void operator()(DIR *dir) const { closedir(dir); }
};

class posix_file_system final : public file_system {
  public:
    fs_result attributes(const std::string &name, file_attributes &out) override;
    fs_result readable_file(const std::string &name, int &error) override;
    fs_result list_directory(const std::string &name, std::vector<directory_entry> &out) override;
    std::FILE *open(const std::string &name, const char *mode) override {
        return std::fopen(name.c_str(), mode);
    }

  private:
    /// Raw directory records, reused from one listing to the next.
    std::vector<char> listing_buffer_;
};

fs_result posix_file_system::attributes(const std::string &name, file_attributes &out) {
    // Clears what a reused object held, so a failed query leaves nothing but the error number.
    out = file_attributes{};
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        out.error = errno;
        return failure(out.error);
    }
    out.is_directory = S_ISDIR(st.st_mode);
    out.link_count = st.st_nlink;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return fs_result::ok;
}

fs_result posix_file_system::readable_file(const std::string &name, int &error) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        error = errno;
        return failure(error);
    }
    // Tested before access, which would succeed on a readable directory.
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return fs_result::not_found;
    }
    if (access(name.c_str(), R_OK) != 0) {
        error = errno;
        return failure(error);
    }
    error = 0;
    return fs_result::ok;
}

// Looks at the entry itself rather than its target, and gives false when the query fails.
bool is_link_at(int dir_fd, const char *name) {
    struct stat st {};
    return fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

/// Fills the entry's type from a stat of the entry, following symbolic links.
void resolve_entry(int dir_fd, directory_entry &entry) {
    struct stat st {};
    // A dangling link fails here and keeps type_known and is_directory false, while the is_link
    // set by add_entry remains.
    if (fstatat(dir_fd, entry.name.c_str(), &st, 0) != 0) {
        return;
    }
    entry.type_known = true;
    entry.is_directory = S_ISDIR(st.st_mode);
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
}

void add_entry(int dir_fd, const char *name, unsigned char type,
               std::vector<directory_entry> &out) {
    // Only the exact names "." and ".." are dropped: "..a" stays because its third character is
    // not the terminator. The tests stop at the first mismatch, so none reads past the end of a
    // short name.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        return;
    }
    // The reference holds only until the vector grows again, so the entry is completed before
    // another is added.
    directory_entry &entry = out.emplace_back();
    entry.name = name;
    // DT_UNKNOWN costs two queries, one for the entry and one for its target; DT_LNK needs only
    // the second.
    if (type == DT_LNK || type == DT_UNKNOWN) {
        entry.is_link = type == DT_LNK || is_link_at(dir_fd, name);
        resolve_entry(dir_fd, entry);
    } else {
        // Device and inode stay 0 here, even for a directory; a caller needing them must ask
        // attributes.
        entry.type_known = true;
        entry.is_directory = type == DT_DIR;
    }
}

#ifdef __linux__
struct fd_closer {
    int fd;
    ~fd_closer() { close(fd); }
};

// getdents64 straight into a reused buffer: opendir would add an fstat for every directory.
fs_result posix_file_system::list_directory(const std::string &name,
                                            std::vector<directory_entry> &out) {
    out.clear();
    // O_DIRECTORY makes a plain file fail with ENOTDIR, which failure reports as not_found.
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno);
    }
    const fd_closer closer{fd};
    // Allocates on the first listing only. The buffer belongs to the object, so one listing must
    // finish before another starts on it.
    listing_buffer_.resize(32768);
    ssize_t got;
    // Each call fills the buffer with as many whole records as fit and returns their bytes; 0
    // marks the end.
    while ((got = getdents64(fd, listing_buffer_.data(), listing_buffer_.size())) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto *d = reinterpret_cast<const dirent64 *>(listing_buffer_.data() + at);
            add_entry(fd, d->d_name, d->d_type, out);
            // Records vary in length: after ones of 24 and 32 bytes, the next starts at 56.
            at += d->d_reclen;
        }
    }
    return fs_result::ok;
}
#else
fs_result posix_file_system::list_directory(const std::string &name,
                                            std::vector<directory_entry> &out) {
    out.clear();
    std::unique_ptr<DIR, dir_closer> dir(opendir(name.c_str()));
    if (!dir) {
        return failure(errno);
    }
    // The record is valid only until the next readdir, so add_entry copies the name.
    while (const dirent *d = readdir(dir.get())) {
        add_entry(dirfd(dir.get()), d->d_name, d->d_type, out);
    }
    return fs_result::ok;
}
#endif

}  // namespace

file_system &system_file_system() {
    // Built on first use and shared by all callers, along with its listing buffer.
    static posix_file_system real;
    return real;
}

}  // namespace trove::platform
