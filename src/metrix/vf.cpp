// The VF file, and the step of the conversion that writes it with the virtual font's TFM.
#include "metrix/vf.h"

#include "metrix/file_names.h"
#include "metrix/model.h"
#include "metrix/output_files.h"
#include "metrix/tfm.h"
#include "metrix/vpl.h"
#include "texfont/ligature_cycle.h"
#include "texfont/vf_file.h"
#include "texfont/vf_tfm.h"

namespace metrix {
namespace {

// A side of a ligature pair as the LIGKERN instructions name it.
std::string ligature_side(int code) {
    if (code == ligature_pair::left_boundary)
        return "the left boundary ||";
    if (code >= 0 && code < 256 && tex_by_code[size_t(code)] != nullptr)
        return tex_by_code[size_t(code)]->name;
    if (code == boundary_char)
        return "the right boundary ||";
    return "code " + std::to_string(code);
}

// TeX does not look for ligature cycles and would repeat one forever.
void refuse_ligature_cycle(const virtual_font &font) {
    if (std::optional<ligature_pair> cycle = find_ligature_cycle(font)) {
        conv_error("! the ligatures of " + ligature_side(cycle->left) + " followed by " +
                   ligature_side(cycle->right) +
                   " come back to that pair without end, and TeX would loop on it; break the "
                   "loop in the LIGKERN instructions");
    }
}

// A name that some output already reaches, or an input.
void refuse_clash(const std::string &name, const char *what) {
    if (std::optional<output_kind> other = output_reaching(name)) {
        conv_error(std::string("! virtual font ") + what + " file " + name + " is also the " +
                   output_kind_name(*other) + " output file; give -v or -V another name");
    }
}

/// Makes a listener the VPL writer's for the life of the object.
class listening_to_vpl {
  public:
    explicit listening_to_vpl(vpl_listener &listener) { set_vpl_listener(&listener); }
    ~listening_to_vpl() { set_vpl_listener(nullptr); }
    listening_to_vpl(const listening_to_vpl &) = delete;
    listening_to_vpl &operator=(const listening_to_vpl &) = delete;
};

}  // namespace

void write_tfm_words(std::FILE *stream, const std::vector<uint32_t> &words) {
    byte_string bytes;
    for (uint32_t w : words) {
        put_big_endian(bytes, w, 4);
    }
    write_output(stream, bytes);
}

std::string virtual_font_file_name(const std::string &vpl_name, const char *suffix) {
    std::string name = vpl_name;
    if (has_suffix(name)) {
        name.erase(name.rfind('.'));
    }
    return name + "." + suffix;
}

void open_virtual_font_outputs(const std::string &vpl_name) {
    std::string vf_name = virtual_font_file_name(vpl_name, "vf");
    std::string tfm_name = virtual_font_file_name(vpl_name, "tfm");
    refuse_clash(vf_name, "vf");
    refuse_clash(tfm_name, "tfm");
    // An installed raw TFM is opened later, in the tree; TeX finds fonts by name, so the two
    // must differ there too.
    if (options.install && output_base_of(tfm_name) == options.output_base) {
        conv_error("! virtual font tfm file " + tfm_name +
                   " has the name of the raw tfm file; give -v or -V another name");
    }
    if (options.install)
        return;  // opened in the tree once the font's name is read: open_installed_tfm
    options.vf_file = open_output(vf_name, output_kind::vf);
    options.vf_tfm_file = open_output(tfm_name, output_kind::tfm);
}

void write_vpl_and_vf() {
    if (options.vf_file == nullptr) {
        write_vpl();
        return;
    }
    virtual_font_collector collector;
    {
        // Unset however the writer ends: a caller that goes on after a fatal message must not
        // find the collector of this frame listening.
        const listening_to_vpl listening(collector);
        write_vpl();
    }
    const virtual_font &font = collector.font();
    refuse_ligature_cycle(font);
    std::vector<uint32_t> tfm = virtual_font_tfm(font);
    // Every MAPFONT of the VPL file names the raw font, whose TFM file is written already.
    raw_font_info raw{built_tfm_checksum(), built_tfm_design_size()};
    byte_string vf = vf_bytes(font, tfm[6], raw);
    write_tfm_words(options.vf_tfm_file, tfm);
    write_output(options.vf_file, vf);
}

}  // namespace metrix
