// The inputs of compiling and showing property lists: files as named, and the TFM files of
// fonts found along the search path.
#pragma once

#include <optional>
#include <string>

#include "texfont/tfm_reader.h"

namespace metrix {

/// The whole file `name`, read as an input of this run: "! can't read NAME: REASON" when it
/// cannot be.
std::string read_text_file(const std::string &name);

/// The TFM file of a font that a VF file names: AREA/NAME.tfm when the area is given, else
/// NAME.tfm along the TFM search path; none when there is none or it is no TFM file.
std::optional<tfm_file> read_mapped_tfm(const std::string &area, const std::string &name);

/// metrix --show FILE.tfm or FILE.vf: the property list on standard output. FILE is taken as
/// named, else searched along its format's path; a VF file's own TFM file is looked for beside
/// it, then along the TFM search path; the TFM files of the fonts it draws from, found along
/// the path, must carry the checksums it gives them (else a warning). Returns the exit status.
int show_font_file(int argc, char **argv);

}  // namespace metrix
