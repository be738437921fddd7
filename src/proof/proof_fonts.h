// The fonts of a proof, found as TeX and a printer driver find them: the TFM file, the VF
// file and the fonts it names, and for each raw font its map line, encoding file and font
// program.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doctor/map_files.h"
#include "fontfile/font_glyphs.h"
#include "proof/map_lines.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

namespace metrix {

/// The font program of a raw font and the glyph that each code selects in it.
struct font_program {
    std::string path;
    std::vector<uint8_t> bytes;
    std::unique_ptr<font_glyphs> glyphs;
    std::array<std::string, 256> names;  ///< the glyph name of each code
    std::array<int, 256> glyph{};        ///< its index in the program, -1 when it lacks it
};

struct proof_font {
    std::string name;  ///< the TFM name
    std::string tfm_path, vf_path;
    tfm_file tfm;
    std::optional<vf_file> vf;
    std::map<int, int> locals;  ///< a VF's font numbers: the index of each font it names
    // A raw font (no VF):
    std::optional<map_entry> map;
    std::string encoding_path, encoding_name;
    std::optional<std::array<std::string, 256>> encoding;  ///< from the map line's file
    std::optional<font_program> program;
    int pdf_font = 0;  ///< its font object in the PDF file, 0 when none
};

/// The fonts of one proof: those named and those their virtual fonts use.
class proof_fonts {
  public:
    /// Finds and reads font `name` and what it uses; its index, or -1 when its TFM file is not
    /// found or unreadable (a warning says so).
    int load(const std::string &name);
    const std::vector<proof_font> &fonts() const { return fonts_; }
    std::vector<proof_font> &fonts() { return fonts_; }
    /// What was found missing or wrong, as warnings.
    const std::vector<std::string> &warnings() const { return warnings_; }

  private:
    int load_at_depth(const std::string &name, int depth);
    void load_raw(proof_font &font);
    void load_encoding(proof_font &font);
    void load_program(proof_font &font);
    void warn_missing_glyphs(const proof_font &font);
    void warn(std::string text) { warnings_.push_back(std::move(text)); }

    std::vector<proof_font> fonts_;
    std::vector<std::string> warnings_;
    std::optional<std::vector<doctor::map_file>> map_files_;
};

}  // namespace metrix
