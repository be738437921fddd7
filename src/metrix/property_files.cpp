// Compiling a VPL file into its VF and TFM files, or a PL file into its TFM file.
#include "metrix/property_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "metrix/file_names.h"
#include "metrix/font_inputs.h"
#include "metrix/messages.h"
#include "metrix/output_files.h"
#include "metrix/vf.h"
#include "texfont/property_list.h"
#include "texfont/vf_file.h"
#include "texfont/vf_tfm.h"

namespace metrix {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && text.ends_with(suffix);
}

// The message with the line it is about and a caret under its column.
void report(const std::string &file, std::string_view text, const pl_message &m, bool fatal) {
    size_t start = 0;
    for (int line = 1; line < m.at.line && start != std::string_view::npos; ++line) {
        start = text.find('\n', start);
        start = start == std::string_view::npos ? start : start + 1;
    }
    std::string_view line =
        start == std::string_view::npos ? std::string_view() : text.substr(start);
    line = line.substr(0, line.find_first_of("\r\n"));
    line_record = std::string(line);
    scan_pos = m.at.column - 1;
    std::string where = file + ":" + std::to_string(m.at.line) + ":" + std::to_string(m.at.column);
    conv_error((fatal ? "! " : "") + where + ": " + m.text);
    line_record.clear();
    scan_pos = no_scan;
}

// The checksum and design size of each font the packets draw from that the MAPFONT does not
// give: from the font's TFM file, as the VF file must carry them.
void settle_mapfonts(virtual_font &font, const std::string &out_base) {
    for (vf_mapfont &f : font.fonts) {
        if (f.area.empty() && f.name == out_base) {
            conv_error("! the virtual font's tfm file " + out_base +
                       ".tfm would replace the font " + f.name + " that its MAPFONT D " +
                       std::to_string(f.number) + " names; give another output name");
        }
        if (f.checksum && f.design_size) {
            continue;
        }
        std::optional<tfm_file> raw = read_mapped_tfm(f.area, f.name);
        if (!raw) {
            conv_error("Font " + f.area + f.name + ".tfm of MAPFONT D " + std::to_string(f.number) +
                       " not found: its checksum in the vf file is 0 (not checked)");
        }
        f.checksum = f.checksum.value_or(raw ? raw->checksum() : 0);
        f.design_size = f.design_size.value_or(raw ? raw->design_size() : 10u << 20);
    }
}

int compile(int argc, char **argv) {
    if (argc > 3) {
        conv_error("! need at most two non-option arguments");
    }
    if (argc == 3 && argv[2][0] == '-') {
        conv_error(std::string("! compiling a property list takes no options, only the output "
                               "name: ") +
                   argv[2]);
    }
    const std::string file = argv[1];
    const bool vpl = ends_with(file, ".vpl");
    const std::string text = read_text_file(file);
    std::string out = argc == 3 ? argv[2] : output_base_of(file);
    if (has_suffix(out)) {
        out.erase(out.rfind('.'));
    }
    pl_result parsed = read_property_list(text, vpl ? pl_kind::vpl : pl_kind::pl);
    for (const pl_message &w : parsed.warnings) {
        report(file, text, w, false);
    }
    if (parsed.error) {
        report(file, text, *parsed.error, true);
    }
    virtual_font &font = *parsed.font;
    if (vpl) {
        settle_mapfonts(font, output_base_of(out));
    }
    std::vector<uint32_t> tfm = virtual_font_tfm(font);
    if (vpl) {
        // The VF file carries the checksum of its TFM file, word 6 of it.
        write_output(open_output(out + ".vf", output_kind::vf),
                     vf_bytes(font, tfm[6], raw_font_info{}));
    }
    write_tfm_words(open_output(out + ".tfm", output_kind::tfm), tfm);
    commit_outputs();
    return 0;
}

}  // namespace

bool is_property_list_call(int argc, char **argv) {
    if (argc < 2) {
        return false;
    }
    std::string_view first = argv[1];
    return first == "--show" || ends_with(first, ".vpl") || ends_with(first, ".pl");
}

int run_property_list_call(int argc, char **argv) {
    if (std::strcmp(argv[1], "--show") == 0) {
        return show_font_file(argc, argv);
    }
    return compile(argc, argv);
}

}  // namespace metrix
