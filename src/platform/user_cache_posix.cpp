// The user's cache on POSIX: $XDG_CACHE_HOME, else ~/.cache.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/user_cache.h"

namespace trove::platform {

namespace {

// Takes the base folder from the first environment variable that holds an absolute path, appends
// the program name and creates the missing levels from the top down; a failure at any level gives
// nullopt.
bool is_directory(const std::string &name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Makes the directory and its missing parents, each for the user alone.
bool make_directories(const std::string &name) {
    if (name.empty() || is_directory(name)) {
        return !name.empty();
    }
    const size_t slash = name.find_last_of('/');
    // With only /home/u present, /home/u/.cache/app recurses to make .cache before app; a slash at
    // index 0 ends the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !make_directories(name.substr(0, slash))) {
        return false;
    }
    // Another process may create the directory after the check above, so EEXIST is accepted if a
    // directory is there.
    return mkdir(name.c_str(), 0700) == 0 || (errno == EEXIST && is_directory(name));
}

std::optional<std::string> cache_base() {
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg);
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> user_cache_directory(const std::string &program) {
    std::optional<std::string> base = cache_base();
    if (!base) {
        return std::nullopt;
    }
    // Keeps the last character, so "//" becomes "/" and not empty.
    while (base->size() > 1 && base->back() == '/') {
        base->pop_back();
    }
    std::string dir = *base + "/" + program;
    if (!make_directories(dir)) {
        return std::nullopt;
    }
    return dir;
}

}  // namespace trove::platform
