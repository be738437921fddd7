// The real file system: stat, access and readdir. The listing takes entry types from
// readdir's d_type, so that only symbolic links and entries of unknown type cost a stat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "platform/file_system.h"

namespace trove::platform {
namespace {

fs_result failure(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? fs_result::not_found
                                                                        : fs_result::error;
}

/// File systems known to count a directory's subdirectories in its link count.
bool links_count_subdirectories_on(const char *name) {
    constexpr long ext_magic = 0xEF53, xfs_magic = 0x58465342, tmpfs_magic = 0x01021994;
    struct statfs fs {};
    if (statfs(name, &fs) != 0) {
        return false;
    }
    const long type = static_cast<long>(fs.f_type);
    return type == ext_magic || type == xfs_magic || type == tmpfs_magic;
}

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
    bool counts_subdirectories(const std::string &name, dev_t device);
    /// Per device: whether directory link counts can be trusted there.
    std::map<dev_t, bool> link_semantics_;
};

bool posix_file_system::counts_subdirectories(const std::string &name, dev_t device) {
    auto known = link_semantics_.find(device);
    if (known == link_semantics_.end()) {
        known = link_semantics_.emplace(device, links_count_subdirectories_on(name.c_str())).first;
    }
    return known->second;
}

fs_result posix_file_system::attributes(const std::string &name, file_attributes &out) {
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
    if (out.is_directory) {
        out.listable = access(name.c_str(), R_OK) == 0;
        out.links_count_subdirectories = counts_subdirectories(name, st.st_dev);
    }
    return fs_result::ok;
}

fs_result posix_file_system::readable_file(const std::string &name, int &error) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        error = errno;
        return failure(error);
    }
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

bool is_link_at(int dir_fd, const char *name) {
    struct stat st {};
    return fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

/// Fills the entry's type from a stat of the entry, following symbolic links.
void resolve_entry(int dir_fd, directory_entry &entry) {
    struct stat st {};
    if (fstatat(dir_fd, entry.name.c_str(), &st, 0) != 0) {
        return;
    }
    entry.type_known = true;
    entry.is_directory = S_ISDIR(st.st_mode);
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
}

fs_result posix_file_system::list_directory(const std::string &name,
                                            std::vector<directory_entry> &out) {
    out.clear();
    std::unique_ptr<DIR, dir_closer> dir(opendir(name.c_str()));
    if (!dir) {
        return failure(errno);
    }
    while (const dirent *d = readdir(dir.get())) {
        const char *n = d->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
            continue;
        }
        directory_entry &entry = out.emplace_back();
        entry.name = n;
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            entry.is_link = d->d_type == DT_LNK || is_link_at(dirfd(dir.get()), n);
            resolve_entry(dirfd(dir.get()), entry);
        } else {
            entry.type_known = true;
            entry.is_directory = d->d_type == DT_DIR;
        }
    }
    return fs_result::ok;
}

file_system *replacement_fs = nullptr;

}  // namespace

file_system &current_file_system() {
    static posix_file_system real;
    return replacement_fs != nullptr ? *replacement_fs : real;
}

void set_file_system(file_system *replacement) {
    replacement_fs = replacement;
}

}  // namespace trove::platform
