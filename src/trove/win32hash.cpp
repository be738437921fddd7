// Process-local tables until the shared block lands: same interface, nothing shared.
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "trove/hash.h"

namespace trove {

bool hash_lookup_numeric = false;

namespace {

struct local_table {
    uint32_t size = 0;
    bool usable = true;
    std::vector<std::pair<std::string, std::string>> entries;
};

std::map<int, local_table> &tables() {
    static std::map<int, local_table> all;
    return all;
}

std::vector<std::string> &saved() {
    static std::vector<std::string> strings;
    return strings;
}

bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void hash_memory_init() {}
void hash_memory_init_done() {}
bool hash_memory_lock(bool) {
    return true;
}
void hash_memory_unlock() {}
uint32_t hash_memory_alloc(uint32_t) {
    return 0;
}

hash_table hash_get_table(int number) {
    return tables().count(number) != 0 ? hash_table{number} : hash_table{};
}

hash_table hash_create(uint32_t buckets, int number) {
    auto &table = tables()[number];
    table.size = buckets;
    return hash_table{number};
}

uint32_t hash_string(hash_table table, std::string_view key) {
    uint32_t size = tables()[table.number].size;
    uint32_t h = 0;
    for (unsigned char c : key) {
        h = (h + h + static_cast<uint32_t>(std::toupper(c))) % size;
    }
    return h;
}

void hash_insert(hash_table table, std::string_view key, std::string_view value) {
    tables()[table.number].entries.emplace_back(std::string(key), std::string(value));
}

std::vector<std::string> hash_lookup(hash_table table, std::string_view key) {
    std::vector<std::string> values;
    for (const auto &[k, v] : tables()[table.number].entries) {
        if (same_key(k, key)) {
            values.push_back(v);
        }
    }
    return values;
}

void hash_print(hash_table, bool) {}

void hash_map(int number, void (*fn)(const char *key, const char *value)) {
    if (tables().count(number) == 0) {
        return;
    }
    for (const auto &[k, v] : tables()[number].entries) {
        fn(k.c_str(), v.c_str());
    }
}

void hash_save_strings(const std::vector<std::string> &strings) {
    saved() = strings;
}
std::vector<std::string> hash_restore_strings() {
    return saved();
}
void hash_mark_unusable(hash_table table) {
    tables()[table.number].usable = false;
}
bool hash_is_usable(hash_table table) {
    return table && tables()[table.number].usable;
}

}  // namespace trove
