// ls-R writer: one block per directory in depth-first order, ".:" for the top and
// "./REL:" for the others, each listing the names in its directory.
#include "trove/mkdb.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "platform/file_system.h"
#include "platform/output_file.h"
#include "trove/elt_dirs.h"

namespace trove {

namespace {

using platform::directory_entry;

struct file_closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

/// A database or converter output that a run is writing beside its target, or was writing
/// when it was killed beyond clean-up (SIGKILL, a power cut): never a file of the tree.
bool is_temporary(const std::string &name) {
    return name.size() > 8 && name.compare(0, 8, ".metrix-") == 0;
}

/// A name with a line break cannot be listed: it would end its line early, and might make
/// what follows it a directory label.
bool is_listable(const std::string &name) {
    return name.find_first_of("\n\r") == std::string::npos;
}

/// The index written beside the database: not a file of the tree either, and listing it
/// would make the same tree give another ls-R once it exists.
bool is_own_index(const std::string &label, const std::string &name) {
    return label == "." && name == "ls-R.index";
}

struct ls_r_writer {
    std::FILE *out;
    std::string temp_name;  // the last component only; not listed: it is the new database
    std::set<std::pair<uint64_t, uint64_t>> visited;
    bool first_block = true;

    bool is_directory(const std::string &dir, directory_entry &e) {
        if (!e.type_known || e.is_link) {
            platform::file_attributes a;
            if (platform::current_file_system().attributes(dir + e.name, a) !=
                platform::fs_result::ok) {
                return false;
            }
            e.is_directory = a.is_directory;
            e.device = a.device;
            e.inode = a.inode;
        }
        return e.is_directory;
    }

    /// Symbolic links may lead back up the tree: every directory is listed once.
    bool first_visit(const std::string &dir) {
        platform::file_attributes a;
        if (platform::current_file_system().attributes(dir, a) != platform::fs_result::ok) {
            return false;
        }
        return visited.insert({a.device, a.inode}).second;
    }

    /// The top block lists the database as the tree will hold it, whether an earlier one
    /// exists or not: the same tree always gives the same ls-R.
    static void list_own_database(std::vector<directory_entry> &entries) {
        auto at = std::lower_bound(
            entries.begin(), entries.end(), std::string("ls-R"),
            [](const directory_entry &e, const std::string &name) { return e.name < name; });
        if (at != entries.end() && at->name == "ls-R") {
            return;
        }
        directory_entry own;
        own.name = "ls-R";
        own.type_known = true;
        entries.insert(at, own);
    }

    void write_tree(const std::string &dir, const std::string &label) {
        if (!first_visit(dir)) {
            return;
        }
        std::vector<directory_entry> entries;
        if (platform::current_file_system().list_directory(dir, entries) !=
            platform::fs_result::ok) {
            return;
        }
        std::sort(
            entries.begin(), entries.end(),
            [](const directory_entry &a, const directory_entry &b) { return a.name < b.name; });
        std::fprintf(out, first_block ? "%s:\n" : "\n%s:\n", label.c_str());
        if (first_block) {
            list_own_database(entries);
        }
        first_block = false;
        std::vector<std::string> subdirectories;
        for (directory_entry &e : entries) {
            if (e.name == temp_name || is_temporary(e.name) || !is_listable(e.name) ||
                is_own_index(label, e.name)) {
                continue;
            }
            const bool subdirectory = is_directory(dir, e);
            if (subdirectory && e.name[0] == '.') {
                continue;
            }
            std::fprintf(out, "%s\n", e.name.c_str());
            if (subdirectory) {
                subdirectories.push_back(e.name);
            }
        }
        for (const std::string &sub : subdirectories) {
            write_tree(dir + sub + "/", (label == "." ? "./" : label + "/") + sub);
        }
    }
};

std::string with_separator(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

bool fail(const std::string &what, int error) {
    std::fprintf(stderr, "trove: %s: %s\n", what.c_str(), std::strerror(error));
    return false;
}

}  // namespace

bool trv_make_ls_r(const std::string &dir_in) {
    const std::string dir = with_separator(dir_in);
    const std::string target = dir + "ls-R";
    // Written beside the old database and put in its place only when complete, so that a
    // search meanwhile reads the old one whole.
    std::optional<platform::replacement_file> file = platform::open_replacement(target);
    if (!file) {
        return fail("can't write " + target, errno);
    }
    std::unique_ptr<std::FILE, file_closer> out(file->stream);
    const size_t separator = file->temp_name.find_last_of("/\\");
    ls_r_writer writer{out.get(), file->temp_name.substr(separator + 1), {}, true};
    writer.write_tree(dir, ".");
    const bool written = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    const int write_error = errno;
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed) {
        const int error = written ? errno : write_error;
        platform::discard_replacement(*file);
        return fail("can't write " + target, error);
    }
    if (!platform::install_replacement(*file)) {
        const int error = errno;
        platform::discard_replacement(*file);
        return fail("can't replace " + target, error);
    }
    // Whoever writes a tree's database has just changed the tree: the directories this
    // process listed before are forgotten, so that its next search on disk sees new ones.
    trv_clear_element_cache();
    return true;
}

}  // namespace trove
