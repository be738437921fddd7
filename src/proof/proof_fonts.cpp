/*
 * Gathers each font of a proof once, in a list whose indices identify the fonts from then on. A
 * font with a readable VF file leads on to the fonts it names, recursively; any other goes through
 * its map line to its encoding and then its font program. Only a missing or unreadable TFM file
 * makes a load fail. Other gaps become warnings and leave the matching optional member empty,
 * which the drawing code tests.
 */
#include "proof/proof_fonts.h"

#include <cstdlib>

#include "proof/encoding_file.h"
#include "trove/trove.h"

namespace metrix {
namespace {

// Virtual fonts that use virtual fonts that use ... end here: deeper is a circle.
constexpr int depth_limit = 8;

// Turns the search result into an optional string and frees the C string here, so callers own
// nothing that needs freeing.
std::optional<std::string> found(const std::string &name, trv_file_format format) {
    char *path = trv_find_file(name.c_str(), format, 0);
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string result = path;
    std::free(path);
    return result;
}

// The whole file; none when it cannot be read, which the caller's warning tells.
std::optional<std::vector<uint8_t>> bytes_of(const std::string &path) {
    std::string unused;
    return read_binary_file(path, unused);
}

// Chooses the search format by the file name's ending, ignoring ASCII case: Font.OTF is looked for
// as OpenType, and a name with no known ending as Type 1.
trv_file_format program_format(const std::string &name) {
    std::string lower;
    for (char c : name) {
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower.ends_with(".otf")) {
        return TRV_FMT_OPENTYPE;
    }
    if (lower.ends_with(".ttf") || lower.ends_with(".ttc")) {
        return TRV_FMT_TRUETYPE;
    }
    return TRV_FMT_TYPE1;
}

}  // namespace

int proof_fonts::load(const std::string &name) {
    return load_at_depth(name, 0);
}

int proof_fonts::load_at_depth(const std::string &name, int depth) {
    // The name alone is the key, so a font that several virtual fonts use, at whatever size, is
    // loaded and warned about once.
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].name == name) {
            return int(i);
        }
    }
    std::optional<std::string> tfm_path = found(name, TRV_FMT_TFM);
    if (!tfm_path) {
        warn("TFM file `" + name +
             ".tfm' not found along the tfm path (`trove path tfm' shows it)");
        return -1;
    }
    std::string error;
    std::optional<tfm_file> tfm = read_tfm_path(*tfm_path, error);
    if (!tfm) {
        warn("TFM file " + *tfm_path + " is unreadable: " + error);
        return -1;
    }
    if (std::string fault = ligkern_fault(*tfm); !fault.empty()) {
        // TeX refuses such a font when it loads it; the proof still shows its characters.
        warn("TFM file " + *tfm_path + " has a lig/kern program TeX refuses (" + fault +
             "); its characters are set without it");
        tfm->ligkern.clear();
        tfm->kerns.clear();
        // Tag 1 says that a character's remainder points into the lig/kern program. With that
        // program emptied the tag must go too; tags 2 and 3, for larger sizes and extensible
        // characters, stay.
        for (tfm_char &c : tfm->chars) {
            c.tag = c.tag == 1 ? 0 : c.tag;
        }
    }
    proof_font font;
    font.name = name;
    font.tfm_path = *tfm_path;
    font.tfm = std::move(*tfm);
    // Having no VF file is the ordinary case of a raw font and brings no warning; an unreadable
    // one does, and the font then takes the raw path.
    if (std::optional<std::string> vf_path = found(name, TRV_FMT_VF)) {
        font.vf = read_vf_path(*vf_path, error);
        font.vf_path = *vf_path;
        if (!font.vf) {
            warn("VF file " + *vf_path + " is unreadable (" + error + "); " + name +
                 " is shown as a raw font");
        }
    }
    // Depth is 0 for a font named on its own, so a virtual font at depth 7 is the last whose fonts
    // are followed. Dropping the VF sends this one to load_raw and ends the recursion.
    if (font.vf && depth >= depth_limit) {
        warn("virtual font " + name + " uses itself through its fonts; it is shown as a raw font");
        font.vf.reset();
    }
    int index = int(fonts_.size());
    // The font enters the list before the fonts it names are loaded. If one of them leads back to
    // it, the name lookup at the top finds it and the circle ends.
    fonts_.push_back(std::move(font));
    if (fonts_[size_t(index)].vf) {
        // Loading a font may grow fonts_ and move its elements, so the definitions are walked in a
        // copy and the font is reached by index each time. A reference held across load_at_depth
        // would dangle.
        std::map<int, vf_font_def> defs = fonts_[size_t(index)].vf->fonts;
        for (const auto &[number, def] : defs) {
            int local = load_at_depth(def.name, depth + 1);
            // A font that could not be loaded is kept as -1, so users of locals must test the sign
            // before indexing.
            fonts_[size_t(index)].locals[number] = local;
        }
    } else {
        load_raw(fonts_[size_t(index)]);
    }
    return index;
}

void proof_fonts::load_raw(proof_font &font) {
    // The map files are read when the first raw font needs them, and kept for the rest.
    if (!map_files_) {
        map_files_ = doctor::read_font_map_files();
    }
    std::vector<doctor::map_entry> entries = doctor::map_lines_for(*map_files_, font.name);
    if (entries.empty()) {
        warn("no map line for " + font.name +
             " in the map files along TEXFONTMAPS (`trove path map')");
        return;
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].line->text != entries[0].line->text) {
            warn("map files " + entries[0].file->path + " and " + entries[i].file->path +
                 " give different lines for " + font.name + "; the first is used");
        }
    }
    // The line and path are copied into this namespace's own map_entry, a different type from the
    // doctor's; slant and extend start at 0 and 1 until read_transform sets them.
    font.map = map_entry{*entries[0].line, entries[0].file->path};
    read_transform(*font.map);
    // The encoding comes before the program, because load_program picks glyphs by font.encoding
    // when there is one.
    load_encoding(font);
    load_program(font);
}

// On any failure font.encoding stays empty, and load_program falls back on the encoding built into
// the font program.
void proof_fonts::load_encoding(proof_font &font) {
    const std::string name = font.map->encoding_file();
    if (name.empty()) {
        return;
    }
    std::optional<std::string> path = found(name, TRV_FMT_PS_HEADER);
    std::optional<std::vector<uint8_t>> bytes;
    if (path) {
        bytes = bytes_of(*path);
    }
    if (!bytes) {
        warn("encoding file " + name + " of " + font.name +
             " not found along the PostScript header path");
        return;
    }
    std::string error;
    std::optional<encoding_vector_file> enc = parse_encoding_file(
        std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()), error);
    if (!enc) {
        warn("encoding file " + *path + " is unreadable: " + error);
        return;
    }
    font.encoding_path = *path;
    font.encoding_name = enc->name;
    font.encoding = enc->glyphs;
}

void proof_fonts::load_program(proof_font &font) {
    std::vector<std::string> names;
    // A font file in the map line is the only candidate. Otherwise a PostScript name such as CMR10
    // is tried as CMR10.pfb, CMR10.pfa and CMR10.t1, and the first one found wins.
    if (!font.map->font_file().empty()) {
        names.push_back(font.map->font_file());
    } else if (!font.map->ps_name().empty()) {
        // A line without a font program names a font the printer is to have; one of that
        // PostScript name along the Type 1 path stands for it.
        for (const char *suffix : {".pfb", ".pfa", ".t1"}) {
            names.push_back(font.map->ps_name() + suffix);
        }
    }
    std::optional<std::string> path;
    for (size_t i = 0; i < names.size() && !path; ++i) {
        path = found(names[i], program_format(names[i]));
    }
    std::optional<std::vector<uint8_t>> bytes;
    if (path) {
        bytes = bytes_of(*path);
    }
    if (!bytes) {
        warn("font program " + (names.empty() ? font.name : names[0]) + " of " + font.name +
             " not found; the proof shows its boxes only");
        return;
    }
    font_program program;
    std::string error;
    program.glyphs = font_glyphs::open(*bytes, error);
    if (!program.glyphs) {
        warn("font program " + *path + " is unreadable (" + error +
             "); the proof shows its boxes only");
        return;
    }
    program.path = *path;
    program.bytes = std::move(*bytes);
    program.names = font.encoding ? *font.encoding : program.glyphs->own_encoding();
    for (size_t c = 0; c < 256; ++c) {
        const std::string &n = program.names[c];
        // Codes without a name or with .notdef get -1 without a lookup, the same mark as a glyph
        // the program lacks.
        program.glyph[c] = n.empty() || n == ".notdef" ? -1 : program.glyphs->glyph_of(n);
    }
    font.program = std::move(program);
    warn_missing_glyphs(font);
}

// Needs font.program to be set. It goes by code and not by name, so a missing glyph that two
// characters use is listed twice; codes without a TFM character are passed over.
void proof_fonts::warn_missing_glyphs(const proof_font &font) {
    std::string missing;
    int count = 0;
    for (int c = 0; c < 256; ++c) {
        if (font.tfm.has_char(c) && font.program->glyph[size_t(c)] < 0) {
            missing += (count++ == 0 ? "" : ", ") + font.program->names[size_t(c)];
        }
    }
    if (count > 0) {
        warn("font program " + font.program->path + " lacks " +
             (count == 1 ? "the glyph " : "the glyphs ") + missing + " that " + font.name +
             " has characters for; the chart marks " + (count == 1 ? "its slot" : "their slots") +
             " red");
    }
}

}  // namespace metrix
