// Font programs embedded in a PDF file: Type 1 (FontFile), TrueType (FontFile2) and
// OpenType (FontFile3), with the font dictionaries that select their glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"

namespace metrix {

/// The three parts of a Type 1 font program as a PDF file holds them: the clear text up to
/// and with "eexec", the encrypted part in binary, and what follows it.
struct type1_parts {
    std::vector<uint8_t> clear, encrypted, trailer;
};

/// Splits a Type 1 font program, PFB (segments), PFA (hexadecimal after eexec) or the clear
/// text followed by the binary part. None, with `error` set, when it is none of them.
std::optional<type1_parts> split_type1(std::span<const uint8_t> bytes, std::string &error);

/// What a font descriptor says of a font, in units of 1/1000 of its size.
struct pdf_font_info {
    std::string name;  ///< the PostScript name
    std::array<double, 4> bbox{0, 0, 1000, 1000};
    double italic_angle = 0, ascent = 800, descent = -200, cap_height = 700, stem_v = 80;
    bool symbolic = false;  ///< glyphs beyond the standard Latin set
};

/// A Type 1 font shown with one byte per code. `encoding` names the glyph of each code (an
/// empty name: .notdef); none keeps the font program's own encoding. `widths` in 1/1000.
/// Returns the font dictionary's object number.
int add_type1_font(pdf_document &pdf, const pdf_font_info &info, const type1_parts &program,
                   const std::optional<std::array<std::string, 256>> &encoding,
                   const std::array<double, 256> &widths);

/// A TrueType or OpenType font program shown with two bytes per glyph, its glyph index
/// (Identity-H; for a CFF font program that is not CID-keyed the CIDs are glyph indices).
/// `widths` by glyph index, in 1/1000. Returns the font dictionary's object number.
int add_sfnt_font(pdf_document &pdf, const pdf_font_info &info, std::span<const uint8_t> program,
                  bool cff, const std::map<int, double> &widths);

}  // namespace metrix
