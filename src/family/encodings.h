// The LaTeX text encodings a family is installed in: T1 (Cork), OT1 (TeX text) and TS1 (text
// companion), each as the PostScript encoding file the converter reads, with the LIGKERN
// comments that give TeX its ligatures.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace metrix::family {

struct text_encoding {
    const char *name;         ///< the NFSS name: "T1"
    const char *vector_name;  ///< the PostScript vector's name: "MetrixT1Encoding"
    const char *file_name;    ///< "metrix-t1.enc"
    /// The glyph at each code; nullptr where the encoding leaves the slot empty.
    std::array<const char *, 256> glyphs;
    /// The LIGKERN comment lines, each with its line break.
    const char *ligkern;
};

/// T1, OT1 and TS1, in this order.
const std::vector<const text_encoding *> &text_encodings();
/// The encoding of that NFSS name (as typed, any case), or none.
const text_encoding *find_text_encoding(std::string_view name);
/// An encoding as one font needs it: where the font names a slot's glyph by another name of
/// the same character (f_i for fi, uni0237 for dotlessj), its vector and LIGKERN comments use
/// the font's name, under a file and vector name of their own.
struct font_encoding {
    const text_encoding *encoding = nullptr;
    std::map<int, std::string> renamed;  ///< code: the font's name for the slot's glyph
    std::string file_name;               ///< the encoding's, or with a suffix of the renames
    std::string vector_name;
    bool operator==(const font_encoding &other) const {
        return encoding == other.encoding && renamed == other.renamed;
    }
};

/// The other names a font may give the glyph `name`.
std::vector<std::string> glyph_aliases(std::string_view name);
/// The encoding for a font with these glyphs.
font_encoding encoding_for_font(const text_encoding &encoding, const std::set<std::string> &glyphs);
/// The glyph at a code of the font's encoding; nullptr for an empty slot.
const char *slot_glyph(const font_encoding &encoding, int code);
/// The encoding file's text: LIGKERN comments, the vector with /.notdef in empty slots.
std::string encoding_file_text(const font_encoding &encoding);

}  // namespace metrix::family
