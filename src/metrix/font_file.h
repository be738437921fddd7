// Font files (OpenType and TrueType) as the converter's input: recognised by their names,
// searched for, and read into the model.
#pragma once

#include <cstdio>
#include <string_view>

#include "fontfile/font_file.h"
#include "trove/trove.h"

namespace metrix {

/// Whether the first argument names a font file: it ends in ".otf" or ".ttf" (in any case).
bool is_font_file_name(std::string_view name);
/// The search format of a font file name: opentype fonts for ".otf", truetype fonts else.
trv_file_format font_file_format(std::string_view name);

/// The bytes of the font file opened as `stream`, which it closes; fatal when it cannot be read.
std::vector<uint8_t> read_font_stream(std::FILE *stream, std::string_view name);

/// Reads the font file opened as `stream` into the model, as read_afm reads an AFM file, and
/// closes the stream, with the kerns of the glyphs `kerned` chooses. Reports warnings and fatal
/// errors through conv_error.
void read_font_file(std::FILE *stream, std::string_view name, const kern_choice &kerned = {});

}  // namespace metrix
