// metrix --info FONT: what a font file has, so that a user sees what -f and -l can give.
#pragma once

#include <cstdio>
#include <string>

#include "fontfile/font_file.h"

namespace metrix {

/// The text --info prints for a font file read into `info`.
std::string font_info_text(const font_info &info);

/// Finds the font file `name` along its search path, prints what it has on standard output and
/// returns the exit status: 0, also where a layout table is damaged (the text tells);
/// unreadable files end the program through conv_error.
int show_font_info(const std::string &name);

}  // namespace metrix
