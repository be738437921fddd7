// Glyph substitutions of the features turned on with -f: the characters of the raw font keep
// their names and codes, but each is drawn by its substitute glyph, whose metrics it takes;
// the raw font's PostScript vector then names the substitutes and goes out as an encoding
// file of its own.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace metrix {

/// Once the raw font's codes are settled (after -p), with glyph_substitutions: every character at a code whose glyph
/// has a substitute takes the substitute's width, box, kerns and ligatures, the kerns and
/// ligatures between the characters of the raw font as they are between the glyphs that
/// draw them; the raw font's vector is changed to name the substitutes. Nothing changes
/// when no character at a code has one.
void substitute_glyphs();

/// The vector the map line re-encodes with, and its file as the line names it.
struct map_encoding {
    std::string vector_name;
    std::string file;
};
/// The changed vector when substitute_glyphs changed one, else that of -p; none without.
std::optional<map_encoding> map_line_encoding();

/// The changed vector's file, written as an output beside the TFM file (with -a into
/// fonts/enc/dvips/metrix/ of the tree); nothing when no glyph changed.
void write_substituted_encoding();

}  // namespace metrix
