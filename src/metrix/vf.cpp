// The VF file, and the step of the conversion that writes it with the virtual font's TFM.
#include "metrix/vf.h"

#include "metrix/model.h"
#include "metrix/options.h"
#include "metrix/output_files.h"
#include "metrix/tfm.h"
#include "metrix/vf_tfm.h"

namespace metrix {
namespace {

enum opcode : unsigned char {
    long_char = 242,
    fnt_def1 = 243,
    fnt_def4 = 246,
    pre = 247,
    post = 248,
};
constexpr unsigned char vf_id = 202;
constexpr size_t max_short_packet = 241;

void font_definition(byte_string &out, const vf_mapfont &f, const raw_font_info &raw) {
    if (f.number < 256) {
        out.push_back(fnt_def1);
        out.push_back(static_cast<unsigned char>(f.number));
    } else {
        out.push_back(fnt_def4);
        put_big_endian(out, uint32_t(f.number), 4);
    }
    put_big_endian(out, raw.checksum, 4);
    put_big_endian(out, uint32_t(f.at), 4);
    put_big_endian(out, raw.design_size, 4);
    if (f.name.size() > 255) {
        conv_error("! font name " + f.name + " too long for vf file");
    }
    out.push_back(0);  // the font's area: none, it is found along the search path
    out.push_back(static_cast<unsigned char>(f.name.size()));
    put_text(out, f.name);
}

void packet(byte_string &out, int code, const vf_char &ch) {
    const byte_string &dvi = ch.dvi;
    bool fits = dvi.size() <= max_short_packet && ch.width >= 0 && ch.width < (1 << 24);
    if (fits) {
        out.push_back(static_cast<unsigned char>(dvi.size()));
        out.push_back(static_cast<unsigned char>(code));
        put_big_endian(out, uint32_t(ch.width), 3);
    } else {
        out.push_back(long_char);
        put_big_endian(out, dvi.size(), 4);
        put_big_endian(out, uint32_t(code), 4);
        put_big_endian(out, uint32_t(ch.width), 4);
    }
    put_bytes(out, dvi);
}

void write_all(std::FILE *stream, const void *data, size_t size, const char *kind) {
    if (std::fwrite(data, 1, size, stream) != size) {
        conv_error(std::string("! can't write ") + kind + " output file");
    }
    check_output(stream);
}

void write_tfm_words(std::FILE *stream, const std::vector<uint32_t> &words) {
    byte_string bytes;
    for (uint32_t w : words) {
        put_big_endian(bytes, w, 4);
    }
    write_all(stream, bytes.data(), bytes.size(), "tfm");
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

byte_string vf_bytes(const virtual_font &font, uint32_t checksum, const raw_font_info &raw) {
    byte_string out{pre, vf_id};
    std::string_view comment = std::string_view(font.title).substr(0, 255);
    out.push_back(static_cast<unsigned char>(comment.size()));
    put_text(out, comment);
    put_big_endian(out, checksum, 4);
    put_big_endian(out, uint32_t(font.design_size), 4);
    for (const vf_mapfont &f : font.fonts) {
        font_definition(out, f, raw);
    }
    for (size_t c = 0; c < 256; ++c) {
        if (font.chars[c]) {
            packet(out, int(c), *font.chars[c]);
        }
    }
    do {
        out.push_back(post);
    } while (out.size() % 4 != 0);
    return out;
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
    std::vector<uint32_t> tfm = virtual_font_tfm(font);
    // Every MAPFONT of the VPL file names the raw font, whose TFM file is written already.
    raw_font_info raw{built_tfm_checksum(), built_tfm_design_size()};
    byte_string vf = vf_bytes(font, tfm[6], raw);
    write_tfm_words(options.vf_tfm_file, tfm);
    write_all(options.vf_file, vf.data(), vf.size(), "vf");
}

}  // namespace metrix
