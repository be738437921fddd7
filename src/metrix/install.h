// Installation into a texmf tree (-a): the outputs go below the tree that TEXMFHOME names, in
// the layout that the search paths expect; the encodings and the font program are copied
// beside them, the map line goes into the tree's map file, and the tree's ls-R is written
// afresh. Every file goes through the output files, so a failed run leaves the tree as it was.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "metrix/output_files.h"

namespace metrix {

/// The tree: the first element of TEXMFHOME's expanded value, without "!!" and trailing
/// slashes, "~" made the home directory. Fatal when TEXMFHOME names none.
const std::string &install_tree();

/// Makes the tree and takes its lock, unless this process holds it: installs into one tree take
/// turns from their first change of the tree to its new ls-R, so that each reads the map file
/// the one before it wrote. The lock is that of the tree's top directory, which a failed run
/// that made it removes again; a file system without locks leaves the runs unlocked.
void lock_install_tree();

/// TREE/RELATIVE, made with its missing parents (after lock_install_tree); the directories made are
/// removed again when the run fails. Fatal, naming the directory, when it cannot be made or written
/// into.
std::string install_directory(const std::string &relative);

/// An output named NAME in the tree's directory RELATIVE, listed in the final report.
std::FILE *open_installed(const std::string &relative, const std::string &name, output_kind kind);

/// Copies the file SOURCE into the tree's directory RELATIVE under its own last component.
/// Returns that component.
std::string install_copy(const std::string &source, const std::string &relative);

// The tree's font-map file, fonts/map/dvips/metrix/metrix.map, where the drivers' search for
// map files looks. A tree of an earlier version keeps it in fonts/map/metrix/: that file is
// read once, when the new one does not exist yet, and removed once the new one is in place.

/// The map file's name below the tree.
extern const char *const map_file_name;

/// The first word of a map line: the TFM name it is for.
std::string_view tfm_name_of(std::string_view line);

/// OLD_TEXT with each of LINES (each ending in a line break) in place of the first line for
/// its TFM name, or added at the end, and without the other lines for those names or for the
/// names in DROP.
std::string merged_map(const std::string &old_text, const std::vector<std::string> &lines,
                       const std::set<std::string> &drop = {});

/// Writes the tree's map file, as an output of this run, with LINES merged in and the lines
/// for the names in DROP removed.
void install_map_lines(const std::vector<std::string> &lines,
                       const std::set<std::string> &drop = {});

/// Once every output is in place: removes the map file of the earlier place, if this run read
/// it.
void finish_map_move();

/// After every output is in place: the tree's ls-R written afresh, then one "installed PATH"
/// line a file and the map file a driver must be told about, on standard error.
void finish_install();

/// The raw TFM opened in fonts/tfm/metrix/FONT/ of the tree, once the font's name is known;
/// with -F also the virtual font's VF file in fonts/vf/metrix/FONT/ and its TFM file beside
/// the raw one.
void open_installed_tfm();

/// The encoding files copied into fonts/enc/metrix/ and the font program into
/// fonts/KIND/metrix/FONT/: for an AFM the one of the same name found along T1FONTS (.pfb,
/// .pfa, .t1, KIND type1), for a CFF-flavoured font file the Type 1 program made of it (KIND
/// type1), for a TrueType font file the file itself (KIND truetype).
/// Returns the font program's file name for the map line, or none.
std::optional<std::string> install_sources();

/// The whole file NAME, or none when it does not exist; fatal when it cannot be read. With
/// `traced` it is opened as the converter's inputs are, so that a URL is fetched.
std::optional<std::string> read_whole(const std::string &name, bool traced = false);

/// The last component of a path, after "/" or "\".
std::string last_component(const std::string &path);

}  // namespace metrix
