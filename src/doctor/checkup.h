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
#include "doctor/engine_maps.h"
#include "doctor/findings.h"
#include "doctor/map_files.h"
#include "fontfile/font_program.h"

namespace doctor {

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
    void glyphs_and_licence(const std::string &encoding, const std::string &encoding_file,
                            const std::string &program, const std::string &program_file);
    void glyphs_of_encoding(const std::string &encoding, const std::string &encoding_file,
                            const std::string &program, const std::vector<std::string> &glyphs);
    void licence(const std::string &program, uint16_t fs_type);
    const metrix::font_program_facts &program_facts(const std::string &program,
                                                    const std::string &program_file);
    std::optional<std::string> located(const std::string &name, int format);
    const std::vector<map_file> &maps();
    const engine_maps &engines();

    databases dbs_;
    std::optional<std::vector<map_file>> maps_;
    std::optional<engine_maps> engines_;
    std::map<std::string, metrix::font_program_facts> programs_;  ///< by file
    /// The fonts checked, with their TFM files' checksums (0 for none).
    std::map<std::string, uint32_t> checksums_;
    findings found_;
};

}  // namespace doctor
