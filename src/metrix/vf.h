// The virtual font written directly (-F): the VF file and its TFM file, beside the VPL file
// and describing exactly what it says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "texfont/vf_file.h"

namespace metrix {

/// Writes the TFM file of `words` (as virtual_font_tfm gives them) into the output `stream`.
void write_tfm_words(std::FILE *stream, const std::vector<uint32_t> &words);

/// The name of the VF file (suffix "vf") or of the virtual font's TFM file (suffix "tfm") that
/// goes with the VPL file `vpl_name`: its suffix replaced.
std::string virtual_font_file_name(const std::string &vpl_name, const char *suffix);

/// Creates the VF file and its TFM file for the VPL file `vpl_name` (with -F). Either of them
/// being another output of the run, or an input, is fatal. With -a the names are only
/// checked: the files go into the tree (open_installed_tfm).
void open_virtual_font_outputs(const std::string &vpl_name);

/// Writes the VPL file, and with -F the VF file and its TFM file from the same items.
void write_vpl_and_vf();

}  // namespace metrix
