// The doctor's checks of installed TeX fonts, end to end as the engines and drivers find
// them: the TFM file, a virtual font and every font it names, the map line of each raw font,
// the map file known to the engines, its encoding and font program, every glyph of the
// encoding in the font program, and the program's licence for embedding.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "doctor/findings.h"

namespace doctor {

/// Checks each font named by its TFM name ("ptmr8t" or "ptmr8t.tfm"). The library must be
/// started (trv_initialize).
findings check_fonts(const std::vector<std::string> &tfm_names);

/// For installers, at the end of an install: checks the fonts just installed and writes the
/// problems on `out`, nothing when all is well. True when all is well.
bool check_installed_fonts(const std::vector<std::string> &tfm_names, std::FILE *out);

}  // namespace doctor
