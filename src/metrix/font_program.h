// The Type 1 font program (PFB) that the converter writes for a CFF-flavoured font file, since
// pdfTeX and dvips embed no CFF: made when the font file is read, written as an output beside
// the TFM file (or installed with -a), and named by the map line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace metrix {

/// Makes the Type 1 program of the font file `name` when it has CFF outlines, and makes it the
/// map line's font file. Its errors and warnings go through conv_error once `report` is called.
void make_font_program(std::span<const uint8_t> bytes, std::string_view name);
/// Reports what make_font_program found: fatal errors end the run.
void report_font_program();

/// Whether this run writes a Type 1 program.
bool has_font_program();
/// Its file name, PSNAME.pfb.
const std::string &font_program_name();
/// Its bytes.
const std::string &font_program_bytes();

/// Writes the program into the directory of the TFM file, as an output of this run.
void write_font_program_beside_tfm();

}  // namespace metrix
