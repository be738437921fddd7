// The Type 1 font program of a CFF-flavoured font file.
#include "metrix/font_program.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "fontfile/cff_type1.h"
#include "metrix/messages.h"
#include "metrix/model.h"
#include "metrix/output_files.h"

namespace metrix {

namespace {

// Destroyed at the process's end, after waiting for its threads (a fatal error ends the run
// while they may still be working).
std::optional<type1_font_job> made;
std::string file_name;
std::FILE *written_beside_tfm = nullptr;  // the output opened for the program

// The TFM file's directory as typed, with its separator; empty for the current directory.
std::string tfm_directory() {
    size_t separator = options.tfm_name.find_last_of("/\\:");
    return separator == std::string::npos ? "" : options.tfm_name.substr(0, separator + 1);
}

}  // namespace

void make_font_program(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string_view name) {
    made.emplace(std::move(bytes), std::string(name));
}

void report_font_program() {
    if (!made || !made->cff())
        return;
    const type1_font_job::findings &found = made->found();
    if (!found.error.empty()) {
        conv_error(found.error);
        return;
    }
    for (const std::string &warning : found.warnings)
        conv_error(warning);
    // A PostScript name holds no separator (the writer checked), so it names no other
    // directory's file.
    file_name = found.ps_name + ".pfb";
    options.font_file = file_name;
}

bool has_font_program() {
    return !file_name.empty();
}

const std::string &font_program_name() {
    return file_name;
}

std::string_view font_program_bytes() {
    return made ? made->pfb() : std::string_view();
}

void open_font_program_beside_tfm() {
    written_beside_tfm = open_output(tfm_directory() + file_name, output_kind::pfb);
}

void finish_font_program() {
    if (written_beside_tfm == nullptr)
        return;
    write_output(std::exchange(written_beside_tfm, nullptr), font_program_bytes());
}

}  // namespace metrix
