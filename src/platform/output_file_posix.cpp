// Replacement files on POSIX: mkstemp beside the target, fchmod, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/output_file.h"
#include "platform/signal_cleanup.h"

namespace trove::platform {

namespace {

std::optional<file_identity> identity_of(const struct stat &st) {
    if (!S_ISREG(st.st_mode))
        return {};
    return file_identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The temporary must lie in its target's directory, as rename cannot cross file systems.
// "out/a.map" gives "out", "a.map" gives "." and "/a.map" gives "/".
std::string directory_of(const std::string &name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The mask can only be read by setting another, so it is put back at once. A mask of 022 gives
// 0644.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The path a write to `name` would reach: the final target of a link, else the name itself.
std::string resolved_target(const std::string &name) {
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved) != nullptr)
        return resolved;
    return name;
}

std::optional<replacement_file> open_temporary(const std::string &target, mode_t mode) {
    std::string pattern = directory_of(target) + "/.metrix-XXXXXX";
    // Held from before the file exists until its name is registered, so that no signal falls
    // between the two and leaves the file behind.
    signals_deferred hold;
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    remove_on_signal(pattern);
    replacement_file file{nullptr, pattern, target};
    // mkstemp creates the file with mode 0600. fchmod ignores the umask, so the mode passed in
    // must already account for it.
    if (fchmod(fd, mode) != 0 || (file.stream = fdopen(fd, "wb")) == nullptr) {
        // The clean-up calls may change errno, which has to report the first failure.
        int saved = errno;
        close(fd);
        unlink(pattern.c_str());
        forget_on_signal(pattern);
        errno = saved;
        return {};
    }
    return file;
}

}  // namespace

std::optional<file_identity> regular_file_identity(std::FILE *stream) {
    struct stat st;
    if (stream == nullptr || fstat(fileno(stream), &st) != 0)
        return {};
    return identity_of(st);
}

std::optional<file_identity> regular_file_identity(const std::string &name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return {};
    return identity_of(st);
}

std::optional<replacement_file> open_replacement(const std::string &name) {
    struct stat st;
    // Any failure of stat leads here, a dangling link included: the link itself is then replaced.
    if (stat(name.c_str(), &st) != 0)
        return open_temporary(name, new_file_mode());
    if (S_ISREG(st.st_mode)) {
        // A file the user may not write is not replaced behind their back.
        if (access(name.c_str(), W_OK) != 0)
            return {};
        // stat followed the links, so the mode is the final file's. Resolving the name makes the
        // rename replace that file and keep the link.
        return open_temporary(resolved_target(name), st.st_mode & 07777);
    }
    // Devices and pipes are written in place. A directory also gets here, and fopen refuses it.
    std::FILE *stream = std::fopen(name.c_str(), "wb");
    if (stream == nullptr)
        return {};
    return replacement_file{stream, "", name};
}

std::optional<replacement_file> open_new_replacement(const std::string &name, bool user_only) {
    // The name is not resolved, so a link found there is replaced, not followed. Clearing 022
    // turns 0664 into 0644.
    return open_temporary(name, user_only ? 0600 : new_file_mode() & ~mode_t{022});
}

bool install_replacement(const replacement_file &file) {
    if (file.temp_name.empty())
        return true;
    signals_deferred hold;
    bool renamed = rename(file.temp_name.c_str(), file.target.c_str()) == 0;
    // After a failed rename the temporary stays registered and on disk, for discard_replacement to
    // remove.
    if (renamed)
        forget_on_signal(file.temp_name);
    return renamed;
}

void discard_replacement(const replacement_file &file) {
    if (file.temp_name.empty())
        return;
    signals_deferred hold;
    unlink(file.temp_name.c_str());
    forget_on_signal(file.temp_name);
}

}  // namespace trove::platform
