// metrix --show: a TFM file as its PL text, a VF file with its TFM file as its VPL text.
#include <cstdio>
#include <string>

#include "metrix/file_names.h"
#include "metrix/font_inputs.h"
#include "metrix/messages.h"
#include "texfont/pl_writer.h"
#include "texfont/vf_reader.h"

namespace metrix {
namespace {

bool readable(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
        std::fclose(f);
    }
    return f != nullptr;
}

// The file as named, else along the search path of its format.
std::string locate(const std::string &name, trv_file_format format) {
    if (readable(name)) {
        return name;
    }
    std::optional<std::string> found = find_along_path(name, format);
    if (!found) {
        conv_error("! can't find " + name);
    }
    return *found;
}

std::vector<unsigned char> bytes_of(const std::string &path) {
    std::string text = read_text_file(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

tfm_file tfm_of(const std::string &path) {
    std::string error;
    std::optional<tfm_file> tfm = read_tfm_bytes(bytes_of(path), error);
    if (!tfm) {
        conv_error("! " + path + " is not a TFM file that TeX loads: " + error);
    }
    return *tfm;
}

// A virtual font's metrics are in the TFM file of its name: beside it, or along the path.
std::string tfm_beside(const std::string &vf_path) {
    std::string beside = vf_path.substr(0, vf_path.size() - 3) + ".tfm";
    std::string base = output_base_of(beside) + ".tfm";
    if (readable(beside)) {
        return beside;
    }
    std::optional<std::string> found = find_along_path(base, TRV_FMT_TFM);
    if (!found) {
        conv_error("! the TFM file " + base + " of " + vf_path +
                   " was not found: it holds the virtual font's metrics");
    }
    return *found;
}

// A raw font whose TFM file says another checksum than the VF file does is not the one the
// virtual font was made for; the text is shown all the same.
void compare_raw_fonts(const vf_file &vf) {
    for (const auto &[number, f] : vf.fonts) {
        std::optional<tfm_file> raw = read_mapped_tfm(f.area, f.name);
        if (raw && raw->checksum() != 0 && f.checksum != 0 && raw->checksum() != f.checksum) {
            conv_error("Font " + f.area + f.name + ".tfm has another checksum than MAPFONT D " +
                       std::to_string(number) + " of the vf file says");
        }
    }
}

}  // namespace

int show_font_file(int argc, char **argv) {
    std::string name = argc == 3 ? argv[2] : "";
    const bool vf = name.ends_with(".vf");
    if (argc != 3 || (!vf && !name.ends_with(".tfm"))) {
        conv_error("! --show takes one TFM or VF file: metrix --show FILE.tfm or FILE.vf");
    }
    std::string path = locate(name, vf ? TRV_FMT_VF : TRV_FMT_TFM);
    std::string error;
    std::optional<vf_file> virtual_font;
    if (vf) {
        virtual_font = read_vf_bytes(bytes_of(path), error);
        if (!virtual_font) {
            conv_error("! " + path + " is not a VF file: " + error);
        }
    }
    tfm_file tfm = tfm_of(vf ? tfm_beside(path) : path);
    if (virtual_font) {
        compare_raw_fonts(*virtual_font);
    }
    std::optional<std::string> text =
        property_list_text(tfm, virtual_font ? &*virtual_font : nullptr, error);
    if (!text) {
        conv_error("! " + path + " cannot be shown as a property list: " + error);
    }
    // A string of the file may hold zero bytes.
    if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() ||
        std::fflush(stdout) != 0) {
        conv_error("! can't write standard output");
    }
    return 0;
}

}  // namespace metrix
