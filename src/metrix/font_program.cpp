// The Type 1 font program of a CFF-flavoured font file.
#include "metrix/font_program.h"

#include <cstdio>
#include <vector>

#include "fontfile/cff_type1.h"
#include "metrix/messages.h"
#include "metrix/model.h"
#include "metrix/output_files.h"

namespace metrix {

namespace {

cff_type1_result made;
std::string file_name;

// The TFM file's directory as typed, with its separator; empty for the current directory.
std::string tfm_directory() {
    size_t separator = options.tfm_name.find_last_of("/\\:");
    return separator == std::string::npos ? "" : options.tfm_name.substr(0, separator + 1);
}

}  // namespace

void make_font_program(std::span<const uint8_t> bytes, std::string_view name) {
    made = type1_of_font_file(bytes, name);
    if (made.cff && made.program.error.empty()) {
        // A PostScript name holds no separator (the writer checked), so it names no other
        // directory's file.
        file_name = made.ps_name + ".pfb";
        options.font_file = file_name;
    }
}

void report_font_program() {
    if (!made.program.error.empty())
        conv_error(made.program.error);
    for (const std::string &warning : made.program.warnings)
        conv_error(warning);
}

bool has_font_program() {
    return !file_name.empty();
}

const std::string &font_program_name() {
    return file_name;
}

const std::string &font_program_bytes() {
    return made.program.pfb;
}

void write_font_program_beside_tfm() {
    std::FILE *stream = open_output(tfm_directory() + file_name, output_kind::pfb);
    std::fwrite(font_program_bytes().data(), 1, font_program_bytes().size(), stream);
    check_output(stream);
}

}  // namespace metrix
