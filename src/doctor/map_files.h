// The font-map files along the map path (TEXFONTMAPS), each read once.
#pragma once

#include <string>
#include <vector>

#include "doctor/map_line.h"

namespace doctor {

struct map_file {
    std::string path;
    std::vector<map_line> lines;
};

/// Every file whose name ends in ".map" in the directories of the map path, in the order of
/// the search; texfonts.map, which holds font-name aliases, is none of them.
std::vector<map_file> read_font_map_files();

struct map_entry {
    const map_file *file;
    const map_line *line;
};

/// The lines for `tfm_name` in every map file, in the order of the files.
std::vector<map_entry> map_lines_for(const std::vector<map_file> &files,
                                     const std::string &tfm_name);

}  // namespace doctor
