// The virtual font written directly (-F): the VF file and its TFM file, beside the VPL file
// and describing exactly what it says.
#pragma once

#include <cstdint>
#include <string>

#include "metrix/dvi_commands.h"
#include "metrix/virtual_font.h"

namespace metrix {

/// What a VF file says about the raw font that its fonts name.
struct raw_font_info {
    uint32_t checksum = 0;
    uint32_t design_size = 10 << 20;
};

/// The VF file of `font`: preamble, one font definition per MAPFONT (each naming the raw
/// font), one packet per character, postamble.
byte_string vf_bytes(const virtual_font &font, uint32_t checksum, const raw_font_info &raw);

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
