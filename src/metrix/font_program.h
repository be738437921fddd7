// The Type 1 font program (PFB) that the converter writes for a CFF-flavoured font file, since
// pdfTeX and dvips embed no CFF: made when the font file is read, written as an output beside
// the TFM file (or installed with -a), and named by the map line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

/// Starts making the Type 1 program of the font file `name` when it has CFF outlines (on
/// threads of its own, while the conversion goes on), and makes it the map line's font file.
/// Its errors and warnings go through conv_error once `report` is called.
void make_font_program(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string_view name);
/// Reports what make_font_program found: fatal errors end the run.
void report_font_program();

/// Whether this run writes a Type 1 program.
bool has_font_program();
/// Its file name, PSNAME.pfb.
const std::string &font_program_name();
/// Its bytes, once they are made.
std::string_view font_program_bytes();

/// Opens the program's output in the directory of the TFM file, as an output of this run.
void open_font_program_beside_tfm();
/// Writes the program into that output once it is made, the run's other outputs written
/// meanwhile.
void finish_font_program();

}  // namespace metrix
