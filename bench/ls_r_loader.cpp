// The yardstick of the first-process figure of bench/db_scale.sh: a plain C++ program that
// reads an ls-R into a hash table and looks one name up, as a program of its own would that
// keeps no shared block: the file read whole, the names left in its text, a standard hash
// table sized for the file. Usage: bench_ls_r_loader LS-R NAME
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::string read_whole(const char *name) {
    std::string text;
    std::FILE *f = std::fopen(name, "rb");
    if (f == nullptr) {
        return text;
    }
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) {
        text.append(block, got);
    }
    std::fclose(f);
    return text;
}

}  // namespace

/// Every directory of one name, in file order, as a chain through `entries`.
struct chain {
    uint32_t first;
    uint32_t last;
};

struct entry {
    uint32_t directory;
    uint32_t next;  // 0: the end (entry 0 is never used)
};

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LS-R NAME\n", argv[0]);
        return 2;
    }
    // Names point into the file's text; each directory is kept once.
    const std::string text = read_whole(argv[1]);
    const std::string top(argv[1], std::strlen(argv[1]) - 4);
    std::vector<std::string> directories;
    std::vector<entry> entries(1);
    std::unordered_map<std::string_view, chain> db;
    db.reserve(text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        const void *lf = std::memchr(text.data() + at, '\n', text.size() - at);
        const std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char *>(lf) - text.data())
                          : text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == ':' && (line[0] == '/' || line[0] == '.')) {
            line.remove_suffix(1);
            directories.push_back(
                line[0] == '.' ? top + std::string(line.substr(line.size() >= 2 ? 2 : 1)) + "/"
                               : std::string(line) + "/");
        } else if (!line.empty() && !directories.empty()) {
            const auto index = static_cast<uint32_t>(entries.size());
            entries.push_back({static_cast<uint32_t>(directories.size() - 1), 0});
            auto [it, added] = db.try_emplace(line, chain{index, index});
            if (!added) {
                entries[it->second.last].next = index;
                it->second.last = index;
            }
        }
    }
    auto found = db.find(argv[2]);
    if (found == db.end()) {
        return 1;
    }
    for (uint32_t i = found->second.first; i != 0; i = entries[i].next) {
        std::printf("%s%s\n", directories[entries[i].directory].c_str(), argv[2]);
    }
    return 0;
}
