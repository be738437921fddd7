// The conversion driver: the steps of a conversion in their fixed order.
#pragma once

#include <cstdio>
#include <string>

namespace metrix {

/// The program: runs one conversion and returns its exit status (failures exit earlier).
int metrix_main(int argc, char **argv);
/// The conversion itself, once the options are set and the outputs open: reads the AFM
/// stream and the encodings, writes the TFM (and the VPL) file and the font-map line. The
/// outputs are left for the caller to commit.
void convert(std::FILE *afm);
/// The font-map line, with its line break.
std::string map_line();
/// The handler of exhausted memory: "! out of memory" and exit status 1.
void report_out_of_memory();
/// Sets font_space: the width of "space", else of code 32, else transform(500, 0).
void settle_font_space();

}  // namespace metrix
