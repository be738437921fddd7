// The tree's font-map file: installing lines into it, and its move from the earlier place.
#include "metrix/install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "metrix/messages.h"
#include "metrix/output_files.h"

namespace metrix {

// Merges map lines into the tree's map file and retires the file at the earlier place.
// install_map_lines reads the old text under the tree's lock and writes what merged_map makes of
// it, matching lines by the name tfm_name_of cuts out. finish_map_move has to wait until the
// outputs are in place, since it deletes the file the text may have come from.
const char *const map_file_name = "fonts/map/dvips/metrix/metrix.map";

namespace {

constexpr const char *old_map_file_name = "fonts/map/metrix/metrix.map";
constexpr const char *map_directory = "fonts/map/dvips/metrix";

std::string moved_map_file;  ///< the earlier place's file, read by this run

}  // namespace

std::string_view tfm_name_of(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    line.remove_prefix(start);
    return line.substr(0, line.find_first_of(" \t\r\n"));
}

std::string merged_map(const std::string &old_text, const std::vector<std::string> &lines,
                       const std::set<std::string> &drop) {
    // Points into the caller's lines. When two lines share a name, the later one wins.
    std::map<std::string, const std::string *, std::less<>> unplaced;
    for (const std::string &line : lines)
        unplaced[std::string(tfm_name_of(line))] = &line;
    std::set<std::string, std::less<>> placed;
    std::string text;
    size_t start = 0;
    while (start < old_text.size()) {
        size_t end = old_text.find('\n', start);
        end = end == std::string::npos ? old_text.size() : end + 1;
        std::string_view old_line(old_text.data() + start, end - start);
        start = end;
        std::string_view name = tfm_name_of(old_line);
        // Looked up before the drop set, so a name in both still gets its new line. Old "a 1", "b
        // 2", "a 3" with the new line "a 9" become "a 9", "b 2".
        if (auto line = unplaced.find(name); line != unplaced.end()) {
            text += *line->second;
            placed.insert(line->first);
            unplaced.erase(line);
        } else if (!placed.contains(name) && !drop.contains(std::string(name))) {
            text.append(old_line);
            // Without this, a line added after an unterminated last line would run on from it.
            if (!old_line.ends_with('\n'))
                text += '\n';
        }
    }
    for (const std::string &line : lines) {
        auto left = unplaced.find(tfm_name_of(line));
        // Walking the caller's lines keeps their order, and the address test skips a line that a
        // later one replaced: a1, b, a2 adds b, then a2.
        if (left != unplaced.end() && left->second == &line) {
            text += line;
            unplaced.erase(left);
        }
    }
    return text;
}

void install_map_lines(const std::vector<std::string> &lines, const std::set<std::string> &drop) {
    lock_install_tree();  // the text read stays the map's until this run's replaces it
    std::string map = install_tree() + "/" + map_file_name;
    std::optional<std::string> old_text = read_whole(map);
    if (!old_text) {
        std::string old_map = install_tree() + "/" + old_map_file_name;
        old_text = read_whole(old_map);
        // Set only when the text came from there; otherwise finish_map_move does nothing.
        if (old_text)
            moved_map_file = old_map;
    }
    std::FILE *stream = open_installed(map_directory, "metrix.map", output_kind::map);
    write_output(stream, merged_map(old_text.value_or(""), lines, drop));
}

void finish_map_move() {
    if (moved_map_file.empty())
        return;
    if (std::remove(moved_map_file.c_str()) != 0)
        std::fprintf(stderr, "warning: can't remove the earlier map file %s: %s\n",
                     moved_map_file.c_str(), std::strerror(errno));
    std::error_code ignored;  // the directory goes too when that leaves it empty
    std::filesystem::remove(std::filesystem::path(moved_map_file).parent_path(), ignored);
    moved_map_file.clear();
}

}  // namespace metrix
