/*
 * Makes throw-away directory trees for tests, and writes, reads and lists the files in them. A
 * temp_tree first asks the replay record for a root: a borrowed one is used as it stands and not
 * removed here, while a new one is made, recorded and later removed by the destructor or, in a
 * child, at exit. The tree's methods take names relative to its root and hand the work to the free
 * functions. Files are read and written as raw bytes, so line ends change only in unix_line_ends.
 */
#include "files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "replay.h"

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace test_support {

namespace fs = std::filesystem;

namespace {

/// A new directory of this process's own under the temporary directory; empty on failure.
std::string make_directory(const std::string &prefix) {
    const fs::path base = fs::temp_directory_path();
#ifdef _WIN32
    // Creating a directory fails when the name exists, so a name found free is ours alone.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = base / (prefix + "-" + std::to_string(random() % 1000000000));
        std::error_code error;
        // A name already taken gives false here, and the loop goes on to another random number.
        if (fs::create_directory(name, error)) {
            // In the library's form of a name: forward slashes and the drive in lower case.
            std::string root = name.generic_string();
            if (root.size() > 1 && root[1] == ':') {
                root[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(root[0])));
            }
            return root;
        }
    }
    return "";
#else
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the name it chose over the X's, so pattern then holds the directory's real
    // path.
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
#endif
}

void remove_tree(const std::string &root) {
    std::error_code ignored;
    for (const auto &entry : fs::recursive_directory_iterator(root, ignored)) {
        // A test may have taken permissions away. They are added back before the iterator steps
        // on, since that step is what opens a directory; other bits stay, so 0444 becomes 0744.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

/// The trees a child made of its own: it ends through exit, which skips their destructors.
struct child_trees {
    std::vector<std::string> roots;
    ~child_trees() {
        for (const std::string &root : roots) {
            remove_tree(root);
        }
    }
};

child_trees &trees_of_child() {
    // Built on first use and destroyed by exit, which is when the child's trees are removed.
    static child_trees trees;
    return trees;
}

}  // namespace

temp_tree::temp_tree(const std::string &prefix, int mode) {
    root_ = replay::next_tree_root(borrowed_);
    if (borrowed_) {
        return;
    }
    root_ = make_directory(prefix);
    if (root_.empty()) {
        return;
    }
    std::error_code ignored;
    fs::permissions(root_, fs::perms(mode), ignored);
    replay::made_tree(root_);
    // Only a replaying child registers its trees. If the destructor runs as well, the second
    // removal at exit finds nothing and its errors are ignored.
    if (replay::target() >= 0) {
        trees_of_child().roots.push_back(root_);
    }
}

temp_tree::~temp_tree() {
    if (!root_.empty() && !borrowed_) {
        remove_tree(root_);
    }
}

std::string temp_tree::write(const std::string &relative, const std::string &content,
                             int mode) const {
    const std::string name = path(relative);
    fs::create_directories(fs::path(name).parent_path());
    write_file(name, content, mode);
    return name;
}

std::string temp_tree::mkdir(const std::string &relative) const {
    fs::create_directories(path(relative));
    return path(relative);
}

std::string temp_tree::read(const std::string &relative) const {
    return read_file(path(relative));
}

std::vector<std::string> temp_tree::names() const {
    return names_in(root_);
}

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> found;
    std::error_code ignored;
    // A directory that cannot be opened gives an empty list; the sort below is needed because the
    // iteration order is unspecified.
    for (const auto &entry : fs::directory_iterator(dir, ignored)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::map<std::string, std::string> files_below(const std::string &root) {
    std::map<std::string, std::string> found;
    if (!fs::exists(root))
        return found;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(e.path(), root).generic_string();
        found[relative] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    }
    return found;
}

std::vector<std::string> file_names(const std::map<std::string, std::string> &files) {
    std::vector<std::string> result;
    for (const auto &[name, content] : files) {
        if (content != "<dir>")
            result.push_back(name);
    }
    return result;
}

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inner block closes the stream, so the content is written out before `mode` applies, even one
// that forbids writing.
void write_file(const std::string &name, const std::string &content, int mode) {
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    std::error_code ignored;
    fs::permissions(name, fs::perms(mode), ignored);
}

std::string unix_line_ends(std::string text) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from) {
        // Drops a '\r' only when '\n' follows, so "a\r\nb\r" becomes "a\nb\r". `to` never passes
        // `from`, which lets the text be packed in place.
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n')) {
            text[to++] = text[from];
        }
    }
    text.resize(to);
    return text;
}

}  // namespace test_support
