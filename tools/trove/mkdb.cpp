// trove mkdb [DIR]...: writes the ls-R database of each tree.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "trove/trove.h"

namespace {

/// Whether this process may create files in the directory.
bool writable_directory(const std::string &dir) {
#ifdef _WIN32
    return _access(dir.c_str(), 2) == 0;
#else
    // Creating a file takes both write and search permission on the directory; a missing directory
    // fails the test too.
    return access(dir.c_str(), W_OK | X_OK) == 0;
#endif
}

/// The top directories of the TEXMFDBS path that exist and may be written.
std::vector<std::string> default_directories() {
    std::vector<std::string> dirs;
    const std::string path = trv_init_format(TRV_FMT_DB);
    std::size_t start = 0;
    // For `/a;/b/` the pieces start at 0 and 3; the last one sets start to 7, past the size of 6,
    // which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string dir = path.substr(start, end - start);
        // Stops at one character so that the root `/` isn't emptied.
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        if (!dir.empty() && writable_directory(dir)) {
            dirs.push_back(dir);
        }
        start = end + 1;
    }
    return dirs;
}

}  // namespace

int cmd_mkdb(int argc, char **argv) {
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            return usage_error("unknown option `%s' for mkdb", argv[i]);
        }
        dirs.emplace_back(argv[i]);
    }
    if (argc == 1) {
        dirs = default_directories();
        if (dirs.empty()) {
            std::fprintf(stderr,
                         "trove: no directory of the TEXMFDBS path exists and may be written; "
                         "name one: trove mkdb DIR\n");
            return 1;
        }
    }
    int status = 0;
    for (const std::string &dir : dirs) {
        if (trv_make_ls_r(dir.c_str()) != 0) {
            status = 1;
            continue;
        }
        // Beside the database, for every user of the tree; where it cannot be written, the
        // first process to read the database writes one into its user's cache.
        (void)trv_write_ls_r_index(dir.c_str());
    }
    return status;
}
