// Reading ls-R files into the shared table: the file is mapped, not read, and its lines
// inserted as they are found.
#include <cstdio>
#include <string>

#include "platform/mapped_file.h"
#include "trove/db_index.h"
#include "trove/db_internal.h"
#include "trove/hash_bulk.h"
#include "trove/ls_r_parse.h"
#include "trove/messages.h"
#include "trove/traced_open.h"
#include "trove/xfopen.h"

namespace trove {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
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

/// The whole text of a stream that cannot be mapped.
std::string read_whole(std::FILE *file) {
    std::string text;
    line_reader lines(file);
    while (std::optional<std::string_view> line = read_text_line(lines)) {
        text.append(*line);
        text += '\n';
    }
    return text;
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

void warn_unusable_ls_r(const std::string &file_name) {
    trv_warning("trove: No usable entries in %s", file_name.c_str());
    trv_warning("trove: See the manual for how to generate ls-R");
}

bool read_ls_r_file(hash_table table, const std::string &file_name, db_index::ls_r_stamp *stamp) {
    std::FILE *file = trv_traced_fopen(file_name.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    const std::string top = file_name.substr(0, file_name.size() - 4);
    platform::mapped_file mapped;
    std::string copy;
    std::string_view text;
    if (mapped.open(file)) {
        text = std::string_view(reinterpret_cast<const char *>(mapped.data()), mapped.size());
        if (stamp != nullptr) {
            *stamp = db_index::stamp_of(mapped);
        }
    } else {
        copy = read_whole(file);
        text = copy;
    }
    ls_r_counts counts;
    {
        // Each entry takes 12 bytes beside its name, and a line is some 10 bytes at the
        // least: the storage is taken at once for about that.
        hash_block::bulk_inserter inserter(table, text.size() + text.size() / 10 * 12);
        uint32_t last_directory = 0;
        counts = parse_ls_r(text, top,
                            [&](std::string_view name, const std::string &dir, uint32_t number) {
                                inserter.insert(name, dir, number == last_directory);
                                last_directory = number;
                            });
    }
    xfclose(file, file_name.c_str());
    if (counts.entries == 0) {
        warn_unusable_ls_r(file_name);
        return false;
    }
    db_dir_list.push_back(top);
    report_load(file_name, table, counts);
    return true;
}

}  // namespace trove
