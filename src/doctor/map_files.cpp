// The map files along the map path.
#include "doctor/map_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "doctor/text_files.h"
#include "trove/trove.h"

namespace doctor {

namespace {

namespace fs = std::filesystem;

// The length test leaves out a file called just ".map". The suffix must be in lower case.
bool is_map_file_name(const std::string &name) {
    return name.size() > 4 && name.ends_with(".map") && name != "texfonts.map";
}

// The map files of one directory, by name, so that every run reads them in one order.
std::vector<std::string> map_files_in(const std::string &dir) {
    std::vector<std::string> names;
    std::error_code error;
    // The calls that take an error code do not throw: a directory that can't be opened gives no
    // names, and an error on the way ends the loop with the names read so far.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (is_map_file_name(name) && it->is_regular_file(error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file that can't be read still gets its entry, with no lines.
map_file read_map_file(const std::string &path) {
    map_file file{path, {}};
    // The views from lines_of() point into this string, so it has to outlive the loop. The parsed
    // lines hold strings of their own.
    std::string text = read_text_file(path).value_or("");
    for (std::string_view line : lines_of(text)) {
        if (std::optional<map_line> parsed = parse_map_line(line))
            file.lines.push_back(std::move(*parsed));
    }
    return file;
}

}  // namespace

std::vector<map_file> read_font_map_files() {
    std::vector<map_file> files;
    std::vector<std::string> seen;
    for (const std::string &dir :
         take_list(trv_path_directories(trv_init_format(TRV_FMT_FONTMAP)))) {
        for (const std::string &name : map_files_in(dir)) {
            // Joined without a separator, so the directories have to come with one at their end.
            std::string path = dir + name;
            // A directory that stands twice on the path would otherwise give its map files, and so
            // each of their lines, twice.
            if (std::find(seen.begin(), seen.end(), path) != seen.end())
                continue;
            seen.push_back(path);
            files.push_back(read_map_file(path));
        }
    }
    return files;
}

// The entries point into `files`, which must outlive them and must not grow meanwhile. Files keep
// their order and lines their order within a file, so the front entry is the first match along the
// path.
std::vector<map_entry> map_lines_for(const std::vector<map_file> &files,
                                     const std::string &tfm_name) {
    std::vector<map_entry> entries;
    for (const map_file &file : files) {
        for (const map_line &line : file.lines) {
            if (line.tfm_name == tfm_name)
                entries.push_back({&file, &line});
        }
    }
    return entries;
}

}  // namespace doctor
