// Strict readers of virtual fonts: VF files with their packets decoded into
// DVI commands, and the lig/kern programs of TFM files followed as TeX follows them. They
// believe no length, count or pointer before checking it against what is present.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "texfont/tfm_reader.h"

namespace metrix {

struct vf_font_def {
    uint32_t checksum = 0, at = 0, design_size = 0;
    std::string area, name;
};

struct vf_packet {
    int32_t width = 0;
    bool long_form = false;
    /// "set 65", "right -471859", "down 220201", "font 1", "push", "pop", "rule H W",
    /// "special TEXT".
    std::vector<std::string> commands;
};

struct vf_file {
    std::string comment;
    uint32_t checksum = 0, design_size = 0;
    std::map<int, vf_font_def> fonts;
    std::vector<int> font_order;  // the font numbers in the order of their definitions
    std::map<int, vf_packet> packets;
};

std::optional<vf_file> read_vf_bytes(const std::vector<unsigned char> &bytes, std::string &error);
std::optional<vf_file> read_vf_path(const std::string &path, std::string &error);

/// The program of character `code` as TeX runs it: one line per instruction, "KRN next fix"
/// or the ligature's keyword with next and inserted codes ("LIG 105 174"). Empty for a
/// character without one; none, with `error` set, for a program that breaks the rules.
std::optional<std::vector<std::string>> program_of(const tfm_file &tfm, int code,
                                                   std::string &error);
/// The left boundary's program (empty when there is none).
std::optional<std::vector<std::string>> boundary_program_of(const tfm_file &tfm,
                                                            std::string &error);
/// The right boundary character that the first instruction marks, -1 when none.
int right_boundary_of(const tfm_file &tfm);
/// Checks every instruction as TeX does when it loads the font: empty when all is well.
std::string ligkern_fault(const tfm_file &tfm);

}  // namespace metrix
