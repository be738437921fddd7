// ls-R databases on disk.
#include "doctor/databases.h"

#include <cctype>

#include "doctor/text_files.h"
#include "trove/trove.h"

namespace doctor {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// A directory such as "./fonts/.git": its files are not in the database.
bool is_hidden(std::string_view dir) {
    // A dot is tested only after a separator, so the leading "." of "./fonts" does not count. In
    // "./fonts/.git" the dot before "git" does, while the lone dot in "a/./b" does not.
    for (size_t i = 1; i + 1 < dir.size(); ++i) {
        if (dir[i] == '.' && is_separator(dir[i - 1]) && !is_separator(dir[i + 1]))
            return true;
    }
    return false;
}

bool is_directory_line(std::string_view line) {
    // A lone ":" names no directory. The drive test below lets "C:/texmf:" through as a full path.
    if (line.size() < 2 || line.back() != ':')
        return false;
    const bool drive = line.size() > 2 && std::isalpha(static_cast<unsigned char>(line[0])) &&
                       line[1] == ':' && is_separator(line[2]);
    return line.front() == '.' || is_separator(line.front()) || drive;
}

std::set<std::string> read_listing(const std::string &ls_r) {
    std::set<std::string> names;
    // Cutting the four characters of "ls-R" leaves the separator on: "/texmf/ls-R" gives
    // "/texmf/".
    const std::string top = ls_r.substr(0, ls_r.size() - 4);
    // A database that cannot be read gives an empty listing, so it lists no file.
    std::string text = read_text_file(ls_r).value_or("");
    std::optional<std::string> dir;
    for (std::string_view line : lines_of(text)) {
        if (is_directory_line(line)) {
            // With top "/texmf/", "./fonts/tfm:" becomes "/texmf/fonts/tfm/". The line ".:"
            // becomes "/texmf//", which folding reduces to "/texmf/".
            std::string_view name = line.substr(0, line.size() - 1);
            // Without a current directory, entries are dropped until the next directory line that
            // is not hidden.
            if (is_hidden(name))
                dir.reset();
            else
                dir = (name.front() == '.'
                           ? top + std::string(name.substr(std::min<size_t>(2, name.size())))
                           : std::string(name)) +
                      "/";
        } else if (!line.empty() && dir && line != "." && line != "..") {
            names.insert(folded_name(*dir + std::string(line)));
        }
    }
    return names;
}

}  // namespace

std::string folded_name(const std::string &name) {
    std::string folded;
    for (char c : name) {
        if (is_separator(c)) {
            // Only the first separator of a run is kept: "C:\TeX//Fonts" becomes "c:/tex/fonts".
            if (folded.empty() || folded.back() != '/')
                folded += '/';
        } else {
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return folded;
}

databases::databases() : files_(take_list(trv_search_all(trv_init_format(TRV_FMT_DB), "ls-R"))) {}

std::vector<std::string> databases::covering(const std::string &file) const {
    std::vector<std::string> found;
    const std::string name = folded_name(file);
    for (const std::string &ls_r : files_) {
        // The prefix still ends in its separator, so "/texmf/ls-R" does not cover
        // "/texmf-local/a.tfm".
        if (name.starts_with(folded_name(ls_r.substr(0, ls_r.size() - 4))))
            found.push_back(ls_r);
    }
    return found;
}

bool databases::lists(const std::string &ls_r, const std::string &file) {
    // Each database is read at the first question about it and kept, so later changes on disk are
    // not seen by this object.
    auto listing = listings_.find(ls_r);
    if (listing == listings_.end())
        listing = listings_.emplace(ls_r, read_listing(ls_r)).first;
    return listing->second.contains(folded_name(file));
}

std::string databases::tree_of(const std::string &ls_r) {
    std::string tree = ls_r.substr(0, ls_r.size() - 4);
    // One character always stays, so the root "/" is not cut to nothing.
    while (tree.size() > 1 && is_separator(tree.back()))
        tree.pop_back();
    return tree;
}

}  // namespace doctor
