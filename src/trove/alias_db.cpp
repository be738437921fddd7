// Reading aliases files: "TARGET ALIAS..." lines, "%" and "#" lines are comments.
#include <cstdio>

#include "trove/db_internal.h"
#include "trove/messages.h"
#include "trove/traced_open.h"
#include "trove/xfopen.h"

namespace trove {

namespace {

/// The C locale's white space, tested inline: a database has a line for every file.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && is_space(s[i])) {
        ++i;
    }
    return i;
}

std::size_t skip_word(std::string_view s, std::size_t i) {
    while (i < s.size() && !is_space(s[i])) {
        ++i;
    }
    return i;
}

/// Inserts the alias of one line; true when the line defined one.
bool insert_alias_line(hash_table table, std::string_view line) {
    if (line.empty() || line[0] == '%' || line[0] == '#') {
        return false;
    }
    const std::size_t target_start = skip_space(line, 0);
    const std::size_t target_end = skip_word(line, target_start);
    const std::size_t alias_start = skip_space(line, target_end);
    if (target_end == target_start || alias_start == line.size()) {
        return false;
    }
    hash_insert(table, line.substr(alias_start),
                line.substr(target_start, target_end - target_start));
    return true;
}

}  // namespace

bool read_alias_file(hash_table table, const std::string &file_name) {
    std::FILE *file = trv_traced_fopen(file_name.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    unsigned count = 0;
    line_reader lines(file);
    while (std::optional<std::string_view> line = read_text_line(lines)) {
        if (insert_alias_line(table, *line)) {
            ++count;
        }
    }
    if (trv_debugging(TRV_DEBUG_HASH)) {
        trv_trace("%s: %u aliases.\n", file_name.c_str(), count);
        trv_trace("alias hash table:");
        hash_print(table, true);
    }
    xfclose(file, file_name.c_str());
    return true;
}

}  // namespace trove
