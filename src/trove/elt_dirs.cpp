// The directories a path element stands for. A "//" expands to a whole subtree, read once per
// process and element. The entry types come from the listing itself, so that only symbolic
// links cost a query. Every directory is listed: since links to directories are followed, a
// link count of 2 does not prove that a directory holds no directory to descend into.
#include "trove/elt_dirs.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "platform/file_system.h"
#include "trove/file_names.h"
#include "trove/messages.h"

namespace trove {
namespace {

using platform::directory_entry;
using platform::file_attributes;
using platform::fs_result;

bool is_dir_sep(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_url(std::string_view name) {
    return (name.size() >= 7 && name.starts_with("ftp://")) ||
           (name.size() >= 8 && name.starts_with("http://"));
}

std::size_t root_prefix(std::string &name) {
    if (name.size() >= 2 && name[1] == ':') {
        if (name[0] >= 'A' && name[0] <= 'Z') {
            name[0] = static_cast<char>(name[0] - 'A' + 'a');
        }
        return name.size() > 2 && is_dir_sep(name[2]) ? 3 : 2;
    }
    if (name.size() >= 3 && is_dir_sep(name[0]) && is_dir_sep(name[1]) && is_ascii_alnum(name[2])) {
        return trv_unc_root_length(name);
    }
    if (is_url(name)) {
        return trv_url_root_length(name);
    }
    return !name.empty() && is_dir_sep(name[0]) ? 1 : 0;
}

/// Keyed by the text as the system compares names: exactly on POSIX, without regard to case
/// on Windows.
std::unordered_map<std::string, dir_list, platform::name_hash, platform::name_equal> element_cache;

/// The identity of a directory on the current descent, learnt only when a symbolic link
/// makes it matter.
struct descent_level {
    std::size_t length;
    bool identity_known = false;
    bool identity_valid = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};

void expand_subdirectories(dir_list &list, std::string_view element, std::size_t start);

/// One "//" expansion: the directory tree below a name, each directory followed by `rest`.
class subtree_walk {
  public:
    subtree_walk(dir_list &list, std::string_view rest) : list_(list), rest_(rest) {}
    void list_subdirectories(std::string &name, std::size_t n, bool first_level);

  private:
    void visit_entry(std::string &name, std::size_t n, const directory_entry &entry);
    void try_rest(std::string &name, std::size_t m);
    bool revisits_ancestor(const std::string &name, const directory_entry &entry);

    dir_list &list_;
    std::string rest_;
    std::vector<descent_level> levels_;
    /// One listing buffer per depth, reused across siblings; a deque, so that growing it
    /// for a deeper level leaves the listings being walked in place.
    std::deque<std::vector<directory_entry>> listings_;
};

void subtree_walk::try_rest(std::string &name, std::size_t m) {
    if (!rest_.empty()) {
        name += rest_;
        expand_subdirectories(list_, name, m);
        name.resize(m);
    }
}

bool subtree_walk::revisits_ancestor(const std::string &name, const directory_entry &entry) {
    if (!entry.is_link) {
        return false;
    }
    for (auto &level : levels_) {
        if (!level.identity_known) {
            file_attributes attributes;
            level.identity_known = true;
            level.identity_valid = platform::current_file_system().attributes(
                                       name.substr(0, level.length), attributes) == fs_result::ok;
            level.device = attributes.device;
            level.inode = attributes.inode;
        }
        if (level.identity_valid && level.device == entry.device && level.inode == entry.inode) {
            return true;
        }
    }
    return false;
}

void subtree_walk::visit_entry(std::string &name, std::size_t n, const directory_entry &entry) {
    // "." and "..", and every hidden directory such as ".git", are left out.
    if (entry.name.empty() || entry.name[0] == '.' || !entry.is_directory ||
        revisits_ancestor(name, entry)) {
        return;
    }
    name += entry.name;
    name += '/';
    const std::size_t m = name.size();
    try_rest(name, m);
    list_subdirectories(name, m, false);
    name.resize(n);
}

void subtree_walk::list_subdirectories(std::string &name, std::size_t n, bool first_level) {
    if (n == 0 || !(is_dir_sep(name[n - 1]) || name[n - 1] == ':')) {
        trv_assertion_failed(
            "elt-dirs", "IS_DIR_SEP (elt[elt_length - 1]) || IS_DEVICE_SEP (elt[elt_length - 1])");
    }
    const std::size_t depth = levels_.size();
    if (listings_.size() <= depth) {
        listings_.resize(depth + 1);
    }
    auto &entries = listings_[depth];
    name.resize(n);
    if (platform::current_file_system().list_directory(name, entries) != fs_result::ok) {
        return;
    }
    if (rest_.empty()) {
        add_directory(list_, name);
    } else if (first_level) {
        try_rest(name, n);
    }
    levels_.push_back({n});
    for (const auto &entry : entries) {
        visit_entry(name, n, entry);
    }
    levels_.pop_back();
}

void expand_subdirectories(dir_list &list, std::string_view element, std::size_t start) {
    // The separator that ends a root prefix may begin the mark: "//srv/share//" is the
    // share's whole tree. The separators inside the prefix never do.
    const bool root_ends_with_sep = start > 0 && is_dir_sep(element[start - 1]);
    for (std::size_t i = root_ends_with_sep ? start - 1 : start; i + 1 < element.size(); ++i) {
        if (is_dir_sep(element[i]) && is_dir_sep(element[i + 1])) {
            std::size_t rest = i + 1;
            while (rest < element.size() && is_dir_sep(element[rest])) {
                ++rest;
            }
            std::string name(element.substr(0, i + 1));
            subtree_walk(list, element.substr(rest)).list_subdirectories(name, i + 1, true);
            return;
        }
    }
    std::string name(element);
    if (is_directory(name)) {
        add_directory(list, name);
    }
}

void trace_element(const std::string &element, const dir_list &list) {
    trv_trace("path element %s =>", element.c_str());
    for (const auto &entry : list.entries) {
        std::fprintf(stderr, " %s", entry.name.c_str());
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

unsigned trv_normalize_path(std::string &name) {
    const std::size_t prefix = root_prefix(name);
    if (prefix + 1 < name.size() && is_dir_sep(name[prefix]) && is_dir_sep(name[prefix + 1])) {
        std::size_t end = prefix + 1;
        while (end < name.size() && is_dir_sep(name[end])) {
            ++end;
        }
        name.erase(prefix + 1, end - prefix - 1);
    }
    if (trv_debugging(TRV_DEBUG_STAT)) {
        trv_trace("trv_normalize_path (%s) => %u\n", name.c_str(), static_cast<unsigned>(prefix));
    }
    return static_cast<unsigned>(prefix);
}

bool trv_is_absolute(std::string_view name, bool relative_ok) {
    const bool absolute = (!name.empty() && is_dir_sep(name[0])) ||
                          (name.size() >= 2 && name[1] == ':') || is_url(name);
    const bool explicitly_relative =
        (name.size() >= 2 && name[0] == '.' && is_dir_sep(name[1])) ||
        (name.size() >= 3 && name[0] == '.' && name[1] == '.' && is_dir_sep(name[2]));
    return absolute || (relative_ok && explicitly_relative);
}

bool is_directory(std::string &name) {
    trv_normalize_path(name);
    file_attributes attributes;
    if (platform::current_file_system().attributes(name, attributes) != fs_result::ok) {
        if (trv_debugging(TRV_DEBUG_STAT)) {
            std::fprintf(stderr, "failed to get file attributes for %s (%d)\n", name.c_str(),
                         attributes.error);
        }
        return false;
    }
    if (trv_debugging(TRV_DEBUG_STAT)) {
        std::fprintf(stderr, "path %s %s a directory\n", name.c_str(),
                     attributes.is_directory ? "is" : "is not");
    }
    return attributes.is_directory;
}

dir_list *trv_element_directories(std::string &element) {
    if (element.empty()) {
        return nullptr;
    }
    if (auto cached = element_cache.find(element); cached != element_cache.end()) {
        return &cached->second;
    }
    const unsigned prefix = trv_normalize_path(element);
    if (auto cached = element_cache.find(element); cached != element_cache.end()) {
        return &cached->second;
    }
    dir_list list;
    expand_subdirectories(list, element, prefix);
    dir_list &stored = element_cache.emplace(element, std::move(list)).first->second;
    if (trv_debugging(TRV_DEBUG_EXPAND)) {
        trace_element(element, stored);
    }
    return &stored;
}

void trv_clear_element_cache() {
    element_cache.clear();
}

void dir_list_append(dir_list &list, std::string name) {
    list.entries.push_back({std::move(name), false});
}

void add_directory(dir_list &list, std::string_view name) {
    std::string copy(name);
    if (copy.empty() || !(is_dir_sep(copy.back()) || copy.back() == ':')) {
        copy += '/';
    }
    dir_list_append(list, std::move(copy));
}

void dir_list_mark_hit(dir_list &list, std::size_t index) {
    if (list.entries[index].hit) {
        return;
    }
    const auto first_unhit = list.entries.begin() + static_cast<std::ptrdiff_t>(list.hit_count);
    const auto node = list.entries.begin() + static_cast<std::ptrdiff_t>(index);
    std::rotate(first_unhit, node, node + 1);
    first_unhit->hit = true;
    ++list.hit_count;
}

}  // namespace trove
