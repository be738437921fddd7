// The converter's inputs: files as named, files found along the search path, and the TFM
// files of the fonts that property lists name.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "texfont/tfm_reader.h"
#include "trove/trove.h"

namespace metrix {

/// Appends the rest of `stream` to `out`; false on a read error.
bool read_stream(std::FILE *stream, std::string &out);

/// The file `name` found along the search path of `format` (`must_exist` as trv_find_file
/// takes it), or none.
std::optional<std::string> find_along_path(const std::string &name, trv_file_format format,
                                           bool must_exist = true);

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
