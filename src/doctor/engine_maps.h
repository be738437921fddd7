// The map files the engines are told to read: a "Map NAME" (or "MixedMap NAME") line in the
// updmap.cfg of a tree (TREE/web2c/updmap.cfg), which the engines' map configuration is made
// from, or a style file of ours (below TREE/tex/latex/metrix/) that loads the map file from
// the document itself (\pdfmapfile{+NAME} under pdfTeX, \special{pdf:mapfile NAME} under
// dvipdfmx).
#pragma once

#include <string>
#include <vector>

namespace doctor {

struct map_reader {
    std::string map_name;  ///< as the reader names it, e.g. "metrix.map"
    std::string file;      ///< the updmap.cfg or .sty file
    std::string how;       ///< "has \"Map metrix.map\"", "loads it"
};

class engine_maps {
  public:
    /// Reads the configuration and style files of every tree of TEXMF.
    engine_maps();
    /// The first reader of the map file named `map_name` (its last component); null when none.
    const map_reader *reader_of(const std::string &map_name) const;
    /// The trees of TEXMF, in order, without trailing separators.
    const std::vector<std::string> &trees() const { return trees_; }

  private:
    std::vector<std::string> trees_;
    std::vector<map_reader> readers_;
};

/// The map files a style file's text loads.
std::vector<std::string> maps_loaded_by_style(std::string_view text);
/// The map files an updmap.cfg's text names, each with its keyword ("Map", "MixedMap").
std::vector<std::pair<std::string, std::string>> maps_named_by_updmap(std::string_view text);

}  // namespace doctor
