// The property-list parser: the top level, FONTDIMEN and MAPFONT; each list is read until its
// closing parenthesis.
#include "texfont/pl_parser.h"

namespace metrix {
namespace {

// Reads a whole property list into one virtual_font. parse drives it: properties calls top for
// each top-level name, top stores simple values or hands a list to its own method, and finish
// completes and checks the font at the end. The reading order matters, because units_, the coding
// scheme and the fonts declared so far act on what comes after them. Faults in the input are
// thrown as pl_failure with the position where they were found.
constexpr decimal points{1, 0};  // design sizes and slants are not in design units

// The parameters by name: the seven of every font, and those of TeX's math symbol and math
// extension fonts, which count only under their coding schemes.
struct param_name {
    const char *name;
    int index;
};
constexpr param_name text_params[] = {{"SLANT", 1},   {"SPACE", 2}, {"STRETCH", 3},   {"SHRINK", 4},
                                      {"XHEIGHT", 5}, {"QUAD", 6},  {"EXTRASPACE", 7}};
constexpr param_name math_symbol_params[] = {
    {"NUM1", 8},     {"NUM2", 9},     {"NUM3", 10},   {"DENOM1", 11}, {"DENOM2", 12},
    {"SUP1", 13},    {"SUP2", 14},    {"SUP3", 15},   {"SUB1", 16},   {"SUB2", 17},
    {"SUPDROP", 18}, {"SUBDROP", 19}, {"DELIM1", 20}, {"DELIM2", 21}, {"AXISHEIGHT", 22}};
constexpr param_name math_extension_params[] = {{"DEFAULTRULETHICKNESS", 8}, {"BIGOPSPACING1", 9},
                                                {"BIGOPSPACING2", 10},       {"BIGOPSPACING3", 11},
                                                {"BIGOPSPACING4", 12},       {"BIGOPSPACING5", 13}};

// The prefix must be given in capitals, as only the text is folded: "TeX math symbols" starts with
// "TEX MATH SY".
bool starts_without_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 32) : text[i];
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Returns 0 for a name not in the table, which cannot be mistaken for a parameter because their
// numbers start at 1.
template <size_t N>
int find_param(const param_name (&table)[N], std::string_view name) {
    for (const param_name &p : table) {
        if (name == p.name) {
            return p.index;
        }
    }
    return 0;
}

}  // namespace

// Throws in every case, so callers may go on below it as if the name were known.
void pl_parser::unknown(const std::string &name, pl_position at, const char *where) const {
    throw pl_failure{at, name + " is not a property " + where};
}

void pl_parser::vpl_only(const std::string &name, pl_position at) const {
    if (kind_ != pl_kind::vpl) {
        throw pl_failure{at, name + " belongs in a VPL file, not in a PL file"};
    }
}

// The font is moved out of the parser, so one parser serves for one call.
virtual_font pl_parser::parse() {
    properties(nullptr, {}, [&](const std::string &name, pl_position at) { top(name, at); });
    finish();
    return std::move(font_);
}

// Word 0 of extra_header is word 17 of the TFM header, which the seven-bit-safe flag and the face
// share. The mask limits the change to the bits being set, so the two may come in either order:
// FACE 5 and a TRUE flag give 0x80000005. Gaps before a higher index are filled with zeros.
void pl_parser::header_word(size_t index, uint32_t value, uint32_t mask) {
    if (font_.extra_header.size() <= index) {
        font_.extra_header.resize(index + 1, 0);
    }
    font_.extra_header[index] = (font_.extra_header[index] & ~mask) | (value & mask);
}

std::string pl_parser::bcpl_string(const char *name, size_t max, pl_position at) {
    std::string text = in_.string_value();
    if (text.size() > max) {
        warn(at, std::string(name) + " is longer than " + std::to_string(max) +
                     " characters; only its first " + std::to_string(max) + " are kept");
    }
    return text;
}

void pl_parser::top(const std::string &name, pl_position at) {
    if (name == "CHECKSUM") {
        font_.checksum = in_.four_bytes();
    } else if (name == "DESIGNSIZE") {
        in_.skip_blanks();
        pl_position value_at = in_.position();
        // Read in points, whatever DESIGNUNITS says.
        font_.design_size = in_.fix_value(points);
        // A fix_word has 20 bits after the binary point, so 1 << 20 is 1.0.
        if (font_.design_size < (1 << 20)) {
            throw pl_failure{value_at, "the design size must be at least 1 point"};
        }
    } else if (name == "DESIGNUNITS") {
        in_.skip_blanks();
        pl_position value_at = in_.position();
        // Applies to the dimensions read from here on; values already stored are not rescaled.
        units_ = in_.real_value();
        if (units_.mantissa <= 0) {
            throw pl_failure{value_at, "DESIGNUNITS must be positive"};
        }
    } else if (name == "CODINGSCHEME") {
        // The TFM header gives the coding scheme 40 bytes and the family 20, and the first byte of
        // each holds the length, which leaves 39 and 19.
        font_.coding_scheme = bcpl_string("CODINGSCHEME", 39, at);
    } else if (name == "FAMILY") {
        font_.family = bcpl_string("FAMILY", 19, at);
    } else if (name == "FACE") {
        header_word(0, uint32_t(in_.byte_value()), 0xff);
    } else if (name == "SEVENBITSAFEFLAG") {
        in_.skip_blanks();
        pl_position value_at = in_.position();
        std::string flag = in_.name();
        if (flag != "TRUE" && flag != "FALSE") {
            throw pl_failure{value_at, "expected TRUE or FALSE after SEVENBITSAFEFLAG"};
        }
        // The mask covers the whole top byte, so a later FALSE clears what an earlier TRUE has
        // set.
        header_word(0, flag == "TRUE" ? 0x80000000u : 0, 0xff000000u);
    } else if (name == "HEADER") {
        in_.skip_blanks();
        pl_position index_at = in_.position();
        int index = in_.byte_value();
        if (index < 18) {
            throw pl_failure{index_at,
                             "HEADER indexes words from 18 on: the words before have "
                             "properties of their own"};
        }
        // Shifts the file's numbering to that of extra_header: HEADER D 18 goes to index 1, just
        // behind the word of flag and face.
        header_word(size_t(index - 17), in_.four_bytes(), 0xffffffffu);
    } else if (name == "BOUNDARYCHAR") {
        font_.boundary_char = in_.byte_value();
    } else if (name == "FONTDIMEN") {
        // The methods for nested lists read up to the closing parenthesis themselves, so these
        // branches return and leave out the close at the end.
        return fontdimen(at);
    } else if (name == "LIGTABLE") {
        return ligtable(at);
    } else if (name == "CHARACTER") {
        return character(at);
    } else if (name == "VTITLE") {
        vpl_only(name, at);
        font_.title = in_.string_value();
    } else if (name == "MAPFONT") {
        vpl_only(name, at);
        return mapfont(at);
    } else {
        unknown(name, at, "at the top level");
    }
    in_.close(name);
}

void pl_parser::fontdimen(pl_position opened) {
    properties("FONTDIMEN", opened, [&](const std::string &name, pl_position at) {
        int index = find_param(text_params, name);
        // Looks at the coding scheme as read so far, so CODINGSCHEME has to come before a
        // FONTDIMEN that uses the math names. Under another scheme these parameters can still be
        // given by number with PARAMETER.
        if (index == 0 && starts_without_case(font_.coding_scheme, "TEX MATH SY")) {
            index = find_param(math_symbol_params, name);
        }
        if (index == 0 && starts_without_case(font_.coding_scheme, "TEX MATH EX")) {
            index = find_param(math_extension_params, name);
        }
        if (index == 0 && name == "PARAMETER") {
            in_.skip_blanks();
            pl_position index_at = in_.position();
            index = in_.byte_value();
            if (index < 1) {
                throw pl_failure{index_at, "PARAMETER numbers start at 1"};
            }
        }
        if (index == 0) {
            unknown(name, at, "of FONTDIMEN");
        }
        parameter(index);
        in_.close(name);
    });
}

void pl_parser::parameter(int index) {
    // Parameter 1 is the slant, a plain ratio that must not be divided by the design units; the
    // others are lengths.
    int32_t value = index == 1 ? in_.fix_value(points) : in_.dimension(units_);
    // Parameters may come in any order. If PARAMETER D 10 follows the seven text ones, 8 and 9 are
    // set to zero, and a number given again overwrites its value.
    if (font_.params.size() < size_t(index)) {
        font_.params.resize(size_t(index), 0);
    }
    font_.params[size_t(index - 1)] = value;
}

void pl_parser::mapfont(pl_position opened) {
    in_.skip_blanks();
    pl_position number_at = in_.position();
    vf_mapfont f;
    f.number = in_.integer_value("a font number");
    // SELECTFONT finds a font by its number, so a number may be declared once.
    for (const vf_mapfont &other : font_.fonts) {
        if (other.number == f.number) {
            throw pl_failure{number_at,
                             "MAPFONT D " + std::to_string(f.number) + " is given a second time"};
        }
    }
    properties("MAPFONT", opened, [&](const std::string &name, pl_position at) {
        if (name == "FONTNAME") {
            f.name = in_.string_value();
        } else if (name == "FONTAREA") {
            f.area = in_.string_value();
        } else if (name == "FONTCHECKSUM") {
            f.checksum = in_.four_bytes();
        } else if (name == "FONTAT") {
            in_.skip_blanks();
            pl_position value_at = in_.position();
            f.at = in_.dimension(units_);
            if (f.at <= 0) {
                throw pl_failure{value_at, "FONTAT must be positive"};
            }
        } else if (name == "FONTDSIZE") {
            // The design size of the mapped font is in points, unlike FONTAT, which is in design
            // units.
            f.design_size = uint32_t(in_.fix_value(points));
        } else {
            unknown(name, at, "of a MAPFONT");
        }
        in_.close(name);
    });
    // Fonts keep the order of the file, and the first one serves the characters without a MAP.
    font_.fonts.push_back(f);
}

// Removes the labels that label has marked, along with their positions, so that items and places
// still match index by index. removed_ and label_item_ keep the old numbering, so nothing may be
// added to the LIGTABLE afterwards.
void pl_parser::drop_replaced_labels() {
    std::vector<ligtable_item> items;
    std::vector<pl_position> at;
    for (size_t i = 0; i < font_.ligtable.size(); ++i) {
        if (!removed_[i]) {
            items.push_back(font_.ligtable[i]);
            at.push_back(places_.items[i]);
        }
    }
    font_.ligtable = std::move(items);
    places_.items = std::move(at);
}

// A character of a VPL file without a MAP is the character of its code in the first font.
void pl_parser::finish() {
    drop_replaced_labels();
    bool any = false;
    for (int c = 0; c < 256; ++c) {
        std::optional<vf_char> &ch = font_.chars[size_t(c)];
        any = any || ch.has_value();
        // Tests mapped_ and not whether dvi is empty, because an empty MAP is a valid choice to
        // draw nothing.
        if (ch && kind_ == pl_kind::vpl && !mapped_[size_t(c)]) {
            dvi_set_char(ch->dvi, c);
        }
    }
    // A VPL file without characters may do without a MAPFONT; with a character it needs one, even
    // if each has its own MAP.
    if (kind_ == pl_kind::vpl && any && font_.fonts.empty()) {
        in_.fail(
            "the file ends without a MAPFONT, so its characters have no font to be drawn "
            "from");
    }
    // Comes last because the checks need the final LIGTABLE, in which each code has at most one
    // label.
    check_parsed_font(font_, places_);
}

}  // namespace metrix
