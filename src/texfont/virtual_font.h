// The virtual font as its VPL file describes it: collected from the VPL writer's items with
// every value exactly as printed, so that the VF file and the virtual font's TFM file agree
// with the VPL file to the last digit it shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texfont/vpl_listener.h"

namespace metrix {

/// One instruction or mark of the LIGTABLE, in the order of the VPL file.
struct ligtable_item {
    enum kind_t { label, boundary_label, stop, lig, krn };
    kind_t kind = stop;
    int code = 0;      ///< label: the character labelled; lig, krn: the successor
    int op = 0;        ///< lig: the ligature's op_byte
    int target = 0;    ///< lig: the character that the ligature inserts
    int32_t kern = 0;  ///< krn: the amount as a fix_word
    int skip = 0;      ///< lig, krn: instructions passed over after this one (SKIP)
};

/// The pieces of an extensible character (VARCHAR); 0 for a missing top, middle or bottom.
struct extensible_recipe {
    int top = 0, mid = 0, bot = 0, rep = 0;
    friend bool operator==(const extensible_recipe &, const extensible_recipe &) = default;
};

/// A character of the virtual font: its dimensions as fix_words and its packet.
struct vf_char {
    int32_t width = 0, height = 0, depth = 0, italic = 0;
    std::vector<unsigned char> dvi;  ///< the DVI commands that draw it (a byte_string)
    int next_larger = -1;            ///< NEXTLARGER, -1 when none
    std::optional<extensible_recipe> varchar;
};

/// A font that the packets draw from.
struct vf_mapfont {
    int number = 0;
    std::string name;
    int32_t at = 1 << 20;  ///< scaled size relative to the design size, as a fix_word
    std::string area;      ///< FONTAREA: the directory of the font, empty for the search path
    /// FONTCHECKSUM and FONTDSIZE; when absent the VF file takes the raw font's.
    std::optional<uint32_t> checksum, design_size;
};

struct virtual_font {
    std::string title;  ///< the VTITLE, the VF file's comment
    std::string family, coding_scheme;
    int32_t design_size = 10 << 20;  ///< in points, as a fix_word
    int boundary_char = -1;
    /// Parameter 1 (SLANT, a pure number) onwards: SLANT to EXTRASPACE for the VPL writer.
    std::vector<int32_t> params = std::vector<int32_t>(7, 0);
    std::optional<uint32_t> checksum;  ///< CHECKSUM; when absent, computed from the widths
    /// Header words from word 17 on: the seven-bit-safe flag and the face in word 17, then
    /// what HEADER sets. Empty for a header of 17 words.
    std::vector<uint32_t> extra_header;
    std::vector<vf_mapfont> fonts;
    std::vector<ligtable_item> ligtable;
    std::array<std::optional<vf_char>, 256> chars;
};

/// A number of a property list as printed: mantissa / 10^places.
struct decimal {
    int64_t mantissa = 0;
    int places = 0;
};
/// "-12", "3.5", "0.212557": none for anything else or more than 18 digits.
std::optional<decimal> parse_decimal(std::string_view text);
/// value / units, as a fix_word (times 2^20), rounded to the nearest, halves away from zero.
/// None when it does not fit 32 bits or units is not positive.
std::optional<int32_t> printed_fix_word(decimal value, decimal units);

/// Builds a virtual_font from the items of one VPL file. Anything the VPL writer does not
/// write in that place is fatal: the two would no longer describe the same font.
class virtual_font_collector : public vpl_listener {
  public:
    void open(std::string_view head) override;
    void property(std::string_view text) override;
    void close() override;
    const virtual_font &font() const { return font_; }

  private:
    enum class group { top, fontdimen, mapfont, ligtable, character, map };
    void top_property(std::string_view key, std::string_view text);
    void fontdimen_property(std::string_view key, std::string_view text);
    void mapfont_property(std::string_view key, std::string_view text);
    void ligtable_property(std::string_view key, std::string_view text);
    void character_property(std::string_view key, std::string_view text);
    void map_property(std::string_view key, std::string_view text);
    void end_character();
    int32_t dimension(std::string_view text) const;

    virtual_font font_;
    decimal design_units_{1, 0};
    std::vector<group> groups_{group::top};
    int code_ = -1;        // the character being collected
    bool mapped_ = false;  // its MAP was given
    int pushed_ = 0;       // PUSH levels open in its MAP
};

}  // namespace metrix
