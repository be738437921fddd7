#include "proof/map_lines.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace metrix {
namespace {

namespace fs = std::filesystem;

bool is_comment(std::string_view line) {
    size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos ||
           std::string_view("%#*;").find(line[first]) != std::string_view::npos;
}

// "X Op" pairs of the special: the number before each operator.
void read_special(map_entry &e) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = e.special.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = e.special.find_first_of(" \t", at);
        words.push_back(e.special.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        char *end = nullptr;
        double value = std::strtod(words[i - 1].c_str(), &end);
        if (end == words[i - 1].c_str() || *end != '\0') {
            continue;
        }
        if (words[i] == "SlantFont") {
            e.slant = value;
        } else if (words[i] == "ExtendFont") {
            e.extend = value;
        }
    }
}

void take_file(map_entry &e, std::string_view word) {
    bool bracket = word.starts_with("<[");
    word.remove_prefix(word.starts_with("<<") || bracket ? 2 : 1);
    std::string name(word);
    if (bracket || name.ends_with(".enc")) {
        e.encoding_file = name;
    } else {
        e.font_file = name;
    }
}

void list_directory(const fs::path &dir, bool below, std::vector<std::string> &files) {
    std::error_code ec;
    std::vector<std::string> here;
    std::vector<fs::path> subdirectories;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (below && it->is_directory(type_ec)) {
            subdirectories.push_back(it->path());
        } else if (it->path().extension() == ".map" && it->is_regular_file(type_ec)) {
            here.push_back(it->path().string());
        }
    }
    std::sort(here.begin(), here.end());
    files.insert(files.end(), here.begin(), here.end());
    std::sort(subdirectories.begin(), subdirectories.end());
    for (const fs::path &sub : subdirectories) {
        list_directory(sub, true, files);
    }
}

}  // namespace

std::optional<map_entry> parse_map_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (is_comment(line)) {
        return std::nullopt;
    }
    map_entry e;
    e.line = std::string(line);
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        if (line[at] == '"') {
            size_t close = line.find('"', at + 1);
            size_t end = close == std::string_view::npos ? line.size() : close;
            e.special += std::string(line.substr(at + 1, end - at - 1));
            at = close == std::string_view::npos ? line.size() : close + 1;
            continue;
        }
        size_t end = std::min(line.find_first_of(" \t", at), line.size());
        std::string_view word = line.substr(at, end - at);
        if (word == "<" || word == "<<" || word == "<[") {
            // The file name may stand apart from its bracket.
            size_t next = line.find_first_not_of(" \t", end);
            if (next != std::string_view::npos && line[next] != '"' && line[next] != '<') {
                end = std::min(line.find_first_of(" \t", next), line.size());
                take_file(e, std::string(word) + std::string(line.substr(next, end - next)));
            }
        } else if (word.starts_with("<")) {
            take_file(e, word);
        } else if (e.tfm.empty()) {
            e.tfm = word;
        } else if (e.ps_name.empty()) {
            e.ps_name = word;
        }
        at = end;
    }
    if (e.tfm.empty()) {
        return std::nullopt;
    }
    read_special(e);
    return e;
}

std::vector<std::string> map_files_along(std::string_view path) {
    std::vector<std::string> files;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = std::min(path.find(';', at), path.size());
        std::string element(path.substr(at, end - at));
        at = end + 1;
        if (element.starts_with("!!")) {
            element.erase(0, 2);
        }
        bool below = element.size() > 2 && element.ends_with("//");
        while (element.size() > 1 && element.ends_with("/")) {
            element.pop_back();
        }
        if (!element.empty()) {
            list_directory(element, below, files);
        }
    }
    return files;
}

std::vector<map_entry> map_entries_for(std::string_view tfm,
                                       const std::vector<std::string> &files) {
    std::vector<map_entry> found;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::optional<map_entry> e = parse_map_line(line);
            if (e && e->tfm == tfm) {
                e->map_file = file;
                found.push_back(std::move(*e));
            }
        }
    }
    return found;
}

}  // namespace metrix
