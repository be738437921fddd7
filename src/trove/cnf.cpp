// Reading every texmf.cnf along the TEXMFCNF path into the shared configuration table, and
// looking variables up in it.
#include "trove/cnf.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "trove/db.h"
#include "trove/expansion_bounds.h"
#include "trove/hash.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_file.h"
#include "trove/xfopen.h"

namespace trove {

bool cnf_reading = false;

namespace {

constexpr uint32_t cnf_buckets = 751;

hash_table cnf_table;
bool cnf_loaded = false;

/// ASCII whitespace only: bytes 128 to 255 are ordinary characters whatever the locale.
bool is_cnf_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void trim_right(std::string &text) {
    while (!text.empty() && is_cnf_space(text.back()))
        text.pop_back();
}

size_t skip_space(std::string_view line, size_t at) {
    while (at < line.size() && is_cnf_space(line[at]))
        ++at;
    return at;
}

size_t run_until(std::string_view line, size_t at, std::string_view stops) {
    while (at < line.size() && !is_cnf_space(line[at]) && stops.find(line[at]) == stops.npos) {
        ++at;
    }
    return at;
}

/// The next logical line: backslash-continued lines joined. A continuation is tested before
/// the appended text's trailing blanks are trimmed, which is why only the first is trimmed.
std::optional<std::string> read_logical_line(line_reader &lines, const char *filename) {
    auto first = read_text_line(lines);
    if (!first)
        return std::nullopt;
    std::string line(*first);
    trim_right(line);
    while (!line.empty() && line.back() == '\\') {
        line.pop_back();
        auto next = read_text_line(lines);
        if (!next) {
            trv_warning("%s: Last line ends with \\", filename);
            break;
        }
        line += *next;
    }
    return line;
}

void cnf_parse_line(std::string_view line) {
    size_t at = skip_space(line, 0);
    if (at == line.size() || line[at] == '%' || line[at] == '#')
        return;
    size_t end = run_until(line, at, "=.");
    std::string key(line.substr(at, end - at));
    at = skip_space(line, end);
    if (at < line.size() && line[at] == '.') {
        at = skip_space(line, at + 1);
        end = run_until(line, at, "=");
        key += ".";
        key += line.substr(at, end - at);
        at = skip_space(line, end);
    }
    if (at < line.size() && line[at] == '=')
        at = skip_space(line, at + 1);
    std::string value(line.substr(at));
    trim_right(value);
    hash_insert(cnf_table, key, value);
}

void read_cnf_file(const std::string &name) {
    std::FILE *file = xfopen(name.c_str(), "r");
    {
        line_reader lines(file);
        while (auto line = read_logical_line(lines, name.c_str()))
            cnf_parse_line(*line);
    }
    xfclose(file, name.c_str());
}

void load_cnf_files() {
    const std::string &path = trove::trv_init_format(TRV_FMT_CNF);
    cnf_table = hash_get_table(TRV_HASH_CNF);
    if (cnf_table)
        return;
    cnf_table = hash_create(cnf_buckets, TRV_HASH_CNF);
    std::vector<std::string> read;
    for (const auto &name : trv_search_all(path, "texmf.cnf")) {
        // The default path names one directory twice; a file read twice only doubles every
        // definition, and costs a start-up the time of a second read.
        if (std::find(read.begin(), read.end(), name) != read.end())
            continue;
        read_cnf_file(name);
        read.push_back(name);
    }
}

std::optional<std::string> first_value(const std::string &key) {
    auto values = hash_lookup(cnf_table, key);
    if (values.empty())
        return std::nullopt;
    return std::move(values.front());
}

std::optional<std::string> table_value(std::string_view name) {
    std::string plain(name);
    if (auto value = first_value(plain + "." + trv_program_name))
        return value;
    return first_value(plain);
}

/// What the loaded table answered during the outermost expansion under way. A value that
/// refers to another many times over then looks it up once, not once per reference under
/// the lock of the shared block, which on Win32 is a call into the kernel (and a round trip
/// to the Wine server under Wine). Once loaded, the table no longer changes.
struct expansion_answers {
    std::uint64_t expansion = 0;
    std::unordered_map<std::string, std::optional<std::string>> values;
};

expansion_answers answers;

std::optional<std::string> remembered_value(std::string_view name) {
    const std::uint64_t expansion = expansion_under_way();
    if (expansion == 0)
        return table_value(name);
    if (answers.expansion != expansion) {
        answers.values.clear();
        answers.expansion = expansion;
    }
    std::string key(name);
    if (auto known = answers.values.find(key); known != answers.values.end())
        return known->second;
    auto value = table_value(name);
    answers.values.emplace(std::move(key), value);
    return value;
}

}  // namespace

std::optional<std::string> trv_cnf_value(std::string_view name) {
    TRV_ASSERT("cnf", !trv_program_name.empty());
    // A start-up that put the block off attaches now, and loads the configuration while it
    // holds the lock.
    hash_memory_require();
    if (cnf_reading)
        return std::nullopt;
    if (!cnf_loaded) {
        cnf_loaded = true;
        cnf_table = hash_get_table(TRV_HASH_CNF);
        if (!cnf_table || !hash_is_usable(cnf_table)) {
            cnf_reading = true;
            load_cnf_files();
            cnf_reading = false;
            trv_init_databases();
        }
    }
    return remembered_value(name);
}

void trv_cnf_forget() {
    cnf_loaded = false;
    cnf_table = hash_table{};
    answers = expansion_answers{};
}

}  // namespace trove
