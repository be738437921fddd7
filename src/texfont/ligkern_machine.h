// TeX's way of setting the characters of one font: the lig/kern program of the TFM file run
// over a word as TeX's main loop runs it, with the font's boundary characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "texfont/tfm_reader.h"
#include "texfont/virtual_font.h"

namespace metrix {

/// One thing set: a character of the font, or a kern (a fix_word of the design size).
struct set_item {
    enum kind_t { glyph, kern };
    kind_t kind = glyph;
    int code = 0;
    int32_t amount = 0;
    bool operator==(const set_item &) const = default;
};

/// What setting a word gave.
struct set_word_result {
    std::vector<set_item> items;
    /// Codes of the word that the font lacks, in order. TeX drops such a character with a
    /// warning and starts afresh after it, so the word's parts are set apart, each with the
    /// left boundary and the part before a missing character without the right one.
    std::vector<int> missing;
    /// Set when the font's ligatures go round in a circle: the word is then set without
    /// ligatures and kerns, as TeX's font tools clear the ligatures of such a font.
    std::string error;
};

/// The lig/kern machine of one font. The font is one a strict reader accepted: every
/// instruction's next character, inserted character and kern exist.
class ligkern_machine {
  public:
    explicit ligkern_machine(const tfm_file &tfm);

    bool exists(int code) const;
    /// Sets `codes`, one word: no space between them. The left boundary program runs before
    /// the first character, the right boundary character follows the last.
    set_word_result set_word(const std::vector<int> &codes) const;
    /// The right boundary character, -1 when the font has none.
    int boundary_char() const { return bchar_; }
    /// Why the font's ligatures are not used (a circle); empty when they are.
    const std::string &refusal() const { return refusal_; }

  private:
    friend class ligkern_run;
    /// The first instruction of the program of `code`, or -1 without one.
    long start_of(int code) const;

    const tfm_file &tfm_;
    int bchar_ = -1;         // right boundary character
    long bchar_label_ = -1;  // start of the left boundary program
    int false_bchar_ = -1;   // bchar when the font lacks that character
    std::string refusal_;
};

/// The lig/kern programs of `tfm` as LIGTABLE items: each character's program after its
/// label, as TeX runs it, and the left boundary's.
std::vector<ligtable_item> ligtable_of(const tfm_file &tfm);

}  // namespace metrix
