// One run of the checks: what they read once (databases, map files, the engines' map
// configuration) and the findings so far.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doctor/databases.h"
#include "doctor/encoding_file.h"
#include "doctor/engine_maps.h"
#include "doctor/findings.h"
#include "doctor/map_files.h"
#include "fontfile/font_program.h"
#include "trove/trove.h"

namespace doctor {

/// A raw font's program as its map line names it, with the encoding file.
struct program_use {
    std::string tfm_name;
    std::string encoding, encoding_file;  ///< both empty when the line names none
    std::string program, program_file;
};

/// What the checks keep of a TFM file.
struct tfm_facts {
    uint32_t checksum = 0;  ///< 0 for none
    /// Which codes have a character; none when the file was not read.
    std::optional<std::vector<bool>> characters;
};

class checkup {
  public:
    /// The checks of one TeX font: its TFM, then its VF with the fonts it names, or its map
    /// line with what the line names. `depth` counts the virtual fonts that led here.
    void font(const std::string &tfm_name, int depth = 0);
    findings take_findings() { return std::move(found_); }

  private:
    void add(outcome result, std::string text) { found_.push_back({result, std::move(text)}); }
    void virtual_font(const std::string &tfm_name, const std::string &file, int depth);
    void checksum_agrees(const std::string &vf, uint32_t expected, const std::string &tfm_name);
    void raw_font(const std::string &tfm_name);
    std::optional<map_entry> chosen_map_line(const std::string &tfm_name);
    void map_file_known(const std::string &map_path);
    void line_files(const std::string &tfm_name, const map_line &line);
    void glyphs_and_licence(const program_use &use);
    void glyphs_of_encoding(const program_use &use, const std::vector<std::string> &glyphs);
    std::vector<std::string> glyphs_used(const std::string &tfm_name,
                                         const encoding_glyphs &encoding);
    void licence(const std::string &program, uint16_t fs_type);
    const metrix::font_program_facts &program_facts(const std::string &program,
                                                    const std::string &program_file);
    std::optional<std::string> located(const std::string &name, trv_file_format format);
    const std::vector<map_file> &maps();
    const engine_maps &engines();

    databases dbs_;
    std::optional<std::vector<map_file>> maps_;
    std::optional<engine_maps> engines_;
    std::map<std::string, metrix::font_program_facts> programs_;  ///< by file
    /// The fonts checked, with what their TFM files say.
    std::map<std::string, tfm_facts> tfms_;
    findings found_;
};

}  // namespace doctor
