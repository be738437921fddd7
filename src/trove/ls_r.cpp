// Reading ls-R files: blocks of "DIR:" lines, each followed by the names in DIR.
#include <cstdio>

#include "trove/db_internal.h"
#include "trove/elt_dirs.h"
#include "trove/messages.h"
#include "trove/traced_open.h"
#include "trove/xfopen.h"

namespace trove {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

struct ls_r_counts {
    unsigned entries = 0;
    int directories = 0;
    int hidden = 0;
};

// The colon alone does not decide, since a listed name may end in one too; the line must also pass
// as a path.
bool is_directory_line(std::string_view line) {
    return !line.empty() && line.back() == ':' && trv_is_absolute(line, true);
}

/// The directory a line names, relative lines taken from the database's top directory.
std::string directory_of(std::string_view line, const std::string &top) {
    std::string dir(line);
    // The colon's place takes the separator. With top "/t/", "./tex/plain:" becomes
    // "/t/tex/plain/", and ".:" leaves nothing after the first two characters, so it gives "/t/"
    // itself.
    dir.back() = '/';
    if (dir[0] == '.') {
        return top + dir.substr(dir.size() >= 2 ? 2 : dir.size());
    }
    return dir;
}

void report_load(const std::string &file_name, hash_table table, const ls_r_counts &counts) {
    if (!trv_debugging(TRV_DEBUG_HASH)) {
        return;
    }
    trv_trace("%s: %u entries in %d directories (%d hidden).\n", file_name.c_str(), counts.entries,
              counts.directories, counts.hidden);
    trv_trace("ls-R hash table:");
    hash_print(table, true);
}

}  // namespace

bool has_hidden_component(std::string_view line) {
    // The bounds keep both neighbours inside the line, and the leading dot of "./tex:" is not
    // tested. In "./.git:" the dot at index 2 follows a separator and precedes "g", so the line
    // counts as hidden; a lone "." between separators does not.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == '.' && is_separator(line[i - 1]) && !is_separator(line[i + 1])) {
            return true;
        }
    }
    return false;
}

bool read_ls_r_file(hash_table table, const std::string &file_name) {
    std::FILE *file = trv_traced_fopen(file_name.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    // Cuts the four characters of "ls-R" and keeps the separator: "/t/ls-R" gives "/t/". The file
    // name must therefore end in a name of that length.
    const std::string top = file_name.substr(0, file_name.size() - 4);
    ls_r_counts counts;
    std::string current;
    bool have_current = false;
    line_reader lines(file);
    while (std::optional<std::string_view> line = read_text_line(lines)) {
        if (is_directory_line(*line)) {
            if (has_hidden_component(*line)) {
                // Names that follow are dropped until the next visible directory line, just as
                // names before the first directory line are.
                have_current = false;
                ++counts.hidden;
            } else {
                current = directory_of(*line, top);
                have_current = true;
                ++counts.directories;
            }
        } else if (!line->empty() && have_current && *line != "." && *line != "..") {
            // The name is the key and its directory the value, so a name found in two directories
            // gets two entries, in file order. Neighbouring names share a directory, which
            // hash_insert then stores only once.
            hash_insert(table, *line, current);
            ++counts.entries;
        }
    }
    xfclose(file, file_name.c_str());
    // Nothing was inserted in this case, and top stays out of db_dir_list; the caller sees the
    // same false as for a file that did not open.
    if (counts.entries == 0) {
        trv_warning("trove: No usable entries in %s", file_name.c_str());
        trv_warning("trove: See the manual for how to generate ls-R");
        return false;
    }
    db_dir_list.push_back(top);
    report_load(file_name, table, counts);
    return true;
}

}  // namespace trove
