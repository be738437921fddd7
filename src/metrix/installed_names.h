// One name, one file: TeX and the drivers find the tree's fonts and encodings by name alone, so
// an install never puts a second file under a name that one already has, and never leaves a
// file of another font under a name it takes over.
#pragma once

#include <string>
#include <vector>

namespace metrix {

/// Where an encoding's bytes go in the tree's directory DIR.
struct encoding_copy {
    std::string name;
    bool new_copy = true;  ///< false: this run installs these bytes under the name already
};
/// The encoding NAME with BYTES goes into DIR under NAME, or, when DIR holds another file of
/// that name, under the first of STEM-2.enc, STEM-3.enc, ... that is free or holds BYTES.
encoding_copy encoding_copy_name(const std::string &dir, const std::string &name,
                                 const std::string &bytes);

/// Remembers the installed name of the encoding found for the name TYPED.
void note_installed_encoding(const std::string &typed, const std::string &installed);
/// The encoding file FILE (as typed) as the map line names it: the installed copy's name when
/// -a installed it, else FILE.
std::string encoding_in_map(const std::string &file);

/// Once this run's files are in place: a TFM or VF file of this run in TREE/fonts/tfm/metrix/
/// FONT/ or TREE/fonts/vf/metrix/FONT/ is its name's only one there; the files of that name in
/// other fonts' directories are removed (and a directory they leave empty). A file that
/// cannot be removed is a warning.
void remove_other_fonts_files(const std::string &tree, const std::vector<std::string> &installed);

}  // namespace metrix
