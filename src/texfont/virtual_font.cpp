// The virtual font collected from the VPL writer's items.
#include "texfont/virtual_font.h"

#include <charconv>

#include "texfont/dvi_commands.h"
#include "texfont/errors.h"
#include "texfont/lig_ops.h"

namespace metrix {
namespace {

// Builds a virtual_font from a stream of VPL items. A stack of groups records where the stream is:
// open pushes a group, property hands its line to the handler of the innermost group, and close
// pops. Handlers split the line into words, read numbers as exact decimals and turn them into
// fix_words by integer arithmetic, or append DVI commands to the current character. Order matters:
// design units apply to the dimensions that come after them, and a font must be declared before a
// packet selects it. Items that fit no case end in refuse.
constexpr std::array<const char *, 7> param_names = {"SLANT",   "SPACE", "STRETCH",   "SHRINK",
                                                     "XHEIGHT", "QUAD",  "EXTRASPACE"};

// The callers go on as if the item were valid after this call, so they rely on its never
// returning.
[[noreturn]] void refuse(std::string_view text) {
    format_error("! the virtual font cannot take the vpl item " + std::string(text));
}

// The words of a property: its text from "(" to the first ")", split at blanks; after it only
// a comment may follow.
struct words {
    // The views point into the text given to split and must not outlive it. The longest items
    // handled here, such as KRN or SETRULE, have five words.
    std::array<std::string_view, 6> at;
    size_t count = 0;
    // An index past the end gives an empty view, so callers may read w[1] and w[2] without a count
    // check: an empty form is refused by code_of, integer_of and real_of.
    std::string_view operator[](size_t i) const { return i < count ? at[i] : std::string_view(); }
};

words split(std::string_view text, bool whole) {
    words w;
    if (whole && !text.starts_with("(")) {
        refuse(text);
    }
    size_t end = text.find(')');
    // For "(KRN O 40 R -80) (comment space)" the first ")" is at 15, so inner is the 14 characters
    // "KRN O 40 R -80". A group head has no parentheses of its own and is taken whole below.
    std::string_view inner = text.substr(1, end == std::string_view::npos ? end : end - 1);
    if (!whole) {
        inner = text;
    } else if (end == std::string_view::npos ||
               (end + 1 != text.size() && !text.substr(end + 1).starts_with(" (comment "))) {
        refuse(text);
    }
    size_t i = 0;
    while (i < inner.size()) {
        size_t stop = inner.find(' ', i);
        stop = stop == std::string_view::npos ? inner.size() : stop;
        // Two blanks in a row make an empty stretch, which is skipped and not counted as a word.
        if (stop > i) {
            if (w.count == w.at.size()) {
                // A group's head may end in a comment, which is not looked at.
                if (!whole) {
                    break;
                }
                refuse(text);
            }
            w.at[w.count++] = inner.substr(i, stop - i);
        }
        i = stop + 1;
    }
    return w;
}

// The text of a string property "(KEY value)": everything between its keyword and its ")".
std::string_view string_value(std::string_view key, std::string_view text) {
    if (!text.ends_with(")") || text.size() < key.size() + 2) {
        refuse(text);
    }
    // This is "(KEY)" with no blank and no value; the length computed below would be -1.
    if (text.size() == key.size() + 2) {
        return {};
    }
    // For "(FAMILY CMR)" the key has 6 characters and the text 12, so the value starts at 8 and is
    // 12 - 6 - 3 = 3 long.
    return text.substr(key.size() + 2, text.size() - key.size() - 3);
}

// A character code in one of the forms "C x", "O 101", "D 65".
int code_of(std::string_view form, std::string_view value, std::string_view text) {
    int code = -1;
    if (form == "C" && value.size() == 1) {
        // The cast keeps bytes from 128 up from turning negative and being refused.
        code = static_cast<unsigned char>(value[0]);
    } else if (form == "O" || form == "D") {
        int base = form == "O" ? 8 : 10;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), code, base);
        // The whole value must be consumed: "O 19" stops at the 9, which is no octal digit, and is
        // refused. "O 400" parses as 256 and fails the range test instead.
        if (ec != std::errc() || end != value.data() + value.size()) {
            code = -1;
        }
    }
    if (code < 0 || code > 255) {
        refuse(text);
    }
    return code;
}

int integer_of(std::string_view form, std::string_view value, std::string_view text) {
    int n = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Font numbers are plain nonnegative decimals; a value too large for int is reported through
    // ec.
    if (form != "D" || ec != std::errc() || end != value.data() + value.size() || n < 0) {
        refuse(text);
    }
    return n;
}

decimal real_of(std::string_view form, std::string_view value, std::string_view text) {
    std::optional<decimal> d = (form == "R" || form == "D") ? parse_decimal(value) : std::nullopt;
    // A "D" number must be an integer, so "D 10" passes and "D 1.5" does not, while "R" takes
    // both.
    if (!d || (form == "D" && d->places != 0)) {
        refuse(text);
    }
    return *d;
}

int32_t fix_of(decimal value, decimal units, std::string_view text) {
    std::optional<int32_t> fix = printed_fix_word(value, units);
    if (!fix) {
        format_error("! dimension too large for the virtual font: " + std::string(text));
    }
    return fix.value_or(0);
}

int32_t negated(int32_t v, std::string_view text) {
    // -2^31 has no positive counterpart in 32 bits, and negating it would be undefined.
    if (v == INT32_MIN) {
        format_error("! dimension too large for the virtual font: " + std::string(text));
    }
    return -v;
}

}  // namespace

// Gathers the digits into one integer and counts those after the point: "-3.25" becomes mantissa
// -325 with places 2. No floating point is involved, so nothing is lost.
std::optional<decimal> parse_decimal(std::string_view text) {
    decimal d;
    bool negative = text.starts_with("-");
    if (negative || text.starts_with("+")) {
        text.remove_prefix(1);
    }
    int digits = 0;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            // A second point falls through to the refusal, since a point is accepted only while
            // none has been seen.
            point = true;
        } else if (c >= '0' && c <= '9' && ++digits <= 18) {
            d.mantissa = d.mantissa * 10 + (c - '0');
            d.places += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point has no digits and is no number.
    if (digits == 0 || digits > 18) {
        return std::nullopt;
    }
    d.mantissa = negative ? -d.mantissa : d.mantissa;
    return d;
}

std::optional<int32_t> printed_fix_word(decimal value, decimal units) {
    if (units.mantissa <= 0) {
        return std::nullopt;
    }
    auto power = [](int n) {
        __int128 p = 1;
        while (n-- > 0) {
            p *= 10;
        }
        return p;
    };
    // Multiplying crosswise turns value / units into one fraction, num / den, with no rounding
    // before the division. An 18-digit mantissa times 2^20 would not fit 64 bits.
    __int128 num = __int128(value.mantissa) * (1 << 20) * power(units.places);
    __int128 den = __int128(units.mantissa) * power(value.places);
    // Adding half the divisor before dividing rounds to nearest. Working on the magnitude makes
    // negative values round like positive ones, as integer division cuts toward zero. For 0.1 with
    // units 1, num is 1048576 and den 10, so (2097152 + 10) / 20 gives 104858.
    __int128 magnitude = ((num < 0 ? -num : num) * 2 + den) / (2 * den);
    __int128 fix = num < 0 ? -magnitude : magnitude;
    if (fix < INT32_MIN || fix > INT32_MAX) {
        return std::nullopt;
    }
    return int32_t(fix);
}

void virtual_font_collector::open(std::string_view head) {
    words w = split(head, false);
    // The stack is never empty here, because close refuses to pop the top group.
    group in = groups_.back();
    if (in == group::top && head == "FONTDIMEN") {
        groups_.push_back(group::fontdimen);
    } else if (in == group::top && w[0] == "MAPFONT" && w.count == 3) {
        vf_mapfont f;
        f.number = integer_of(w[1], w[2], head);
        font_.fonts.push_back(f);
        groups_.push_back(group::mapfont);
    } else if (in == group::top && head == "LIGTABLE") {
        groups_.push_back(group::ligtable);
    } else if (in == group::top && w[0] == "CHARACTER" && w.count >= 3) {
        code_ = code_of(w[1], w[2], head);
        // Starts from a fresh character, so a second CHARACTER group for the same code replaces
        // the first. The handlers dereference this entry without a test, so it must be set before
        // the group is pushed.
        font_.chars[size_t(code_)] = vf_char{};
        mapped_ = false;
        groups_.push_back(group::character);
    } else if (in == group::character && head == "MAP" && !mapped_) {
        mapped_ = true;
        pushed_ = 0;
        groups_.push_back(group::map);
    } else {
        refuse(head);
    }
}

void virtual_font_collector::close() {
    group closing = groups_.back();
    if (closing == group::top) {
        refuse(")");
    }
    // Each packet must leave the DVI stack as it found it.
    if (closing == group::map && pushed_ != 0) {
        refuse("(PUSH) without (POP)");
    }
    if (closing == group::character) {
        end_character();
    }
    groups_.pop_back();
}

// A character without a MAP is the character of the same code in the first font.
void virtual_font_collector::end_character() {
    // An empty MAP also sets mapped_, so such a character keeps an empty packet and does not get
    // this default.
    if (!mapped_) {
        dvi_set_char(font_.chars[size_t(code_)]->dvi, code_);
    }
}

void virtual_font_collector::property(std::string_view text) {
    size_t key_end = text.find_first_of(" )", 1);
    // The key runs from after "(" to the first blank or ")", so "(STOP)" gives "STOP". A text with
    // neither gives an empty key, which equals none of the keywords.
    std::string_view key = text.substr(1, key_end == std::string_view::npos ? 0 : key_end - 1);
    switch (groups_.back()) {
        case group::top:
            return top_property(key, text);
        case group::fontdimen:
            return fontdimen_property(key, text);
        case group::mapfont:
            return mapfont_property(key, text);
        case group::ligtable:
            return ligtable_property(key, text);
        case group::character:
            return character_property(key, text);
        case group::map:
            return map_property(key, text);
    }
}

int32_t virtual_font_collector::dimension(std::string_view text) const {
    words w = split(text, true);
    if (w.count != 3) {
        refuse(text);
    }
    // With design units 1000, "(CHARWD R 500)" is one half, the fix_word 524288.
    return fix_of(real_of(w[1], w[2], text), design_units_, text);
}

void virtual_font_collector::top_property(std::string_view key, std::string_view text) {
    if (key == "VTITLE") {
        font_.title = string_value(key, text);
    } else if (key == "FAMILY") {
        font_.family = string_value(key, text);
    } else if (key == "CODINGSCHEME") {
        font_.coding_scheme = string_value(key, text);
    } else if (key == "DESIGNSIZE") {
        words w = split(text, true);
        // The design size is in points and not in design units, hence the divisor 1: "R 10.0"
        // gives 10 * 2^20 = 10485760.
        font_.design_size = fix_of(real_of(w[1], w[2], text), decimal{1, 0}, text);
    } else if (key == "DESIGNUNITS") {
        words w = split(text, true);
        // Kept as a decimal, so each later dimension is rounded once, in its own division.
        // Dimensions already converted are not revisited.
        design_units_ = real_of(w[1], w[2], text);
    } else if (key == "BOUNDARYCHAR") {
        words w = split(text, true);
        font_.boundary_char = code_of(w[1], w[2], text);
    } else if (key != "COMMENT") {
        refuse(text);
    }
}

void virtual_font_collector::fontdimen_property(std::string_view key, std::string_view text) {
    // The position of a name in param_names is its index in params, so the two must keep the same
    // order and params at least seven entries.
    for (size_t i = 0; i < param_names.size(); ++i) {
        if (key != param_names[i]) {
            continue;
        }
        if (i == 0) {
            // The slant is a pure number, not a dimension in design units.
            words w = split(text, true);
            font_.params[0] = fix_of(real_of(w[1], w[2], text), decimal{1, 0}, text);
        } else {
            font_.params[i] = dimension(text);
        }
        return;
    }
    refuse(text);
}

void virtual_font_collector::mapfont_property(std::string_view key, std::string_view text) {
    if (key == "FONTNAME") {
        // The group was opened by pushing a new font, so back() is the one being described.
        font_.fonts.back().name = string_value(key, text);
    } else if (key == "FONTAT") {
        font_.fonts.back().at = dimension(text);
    } else {
        refuse(text);
    }
}

void virtual_font_collector::ligtable_property(std::string_view key, std::string_view text) {
    words w = split(text, true);
    ligtable_item item;
    // The word count tells the two labels apart: "LABEL BOUNDARYCHAR" has two words, "LABEL C A"
    // three.
    if (key == "LABEL" && w.count == 2 && w[1] == "BOUNDARYCHAR") {
        item.kind = ligtable_item::boundary_label;
    } else if (key == "LABEL" && w.count == 3) {
        item.kind = ligtable_item::label;
        item.code = code_of(w[1], w[2], text);
    } else if (key == "STOP" && w.count == 1) {
        item.kind = ligtable_item::stop;
    } else if (key == "KRN" && w.count == 5) {
        item.kind = ligtable_item::krn;
        item.code = code_of(w[1], w[2], text);
        item.kern = fix_of(real_of(w[3], w[4], text), design_units_, text);
    } else {
        int op = lig_op_byte_of(key);
        // What is left must be a ligature keyword with two character codes. "SKIP D 1" has three
        // words and is refused here, so the skip field stays 0 in items collected this way.
        if (op < 0 || w.count != 5) {
            refuse(text);
        }
        item.kind = ligtable_item::lig;
        item.op = op;
        item.code = code_of(w[1], w[2], text);
        item.target = code_of(w[3], w[4], text);
    }
    // Appended in file order, because a label marks the instruction that follows it.
    font_.ligtable.push_back(item);
}

void virtual_font_collector::character_property(std::string_view key, std::string_view text) {
    vf_char &ch = *font_.chars[size_t(code_)];
    if (key == "CHARWD") {
        ch.width = dimension(text);
    } else if (key == "CHARHT") {
        ch.height = dimension(text);
    } else if (key == "CHARDP") {
        ch.depth = dimension(text);
    } else if (key == "CHARIC") {
        ch.italic = dimension(text);
    } else {
        refuse(text);
    }
}

void virtual_font_collector::map_property(std::string_view key, std::string_view text) {
    byte_string &dvi = font_.chars[size_t(code_)]->dvi;
    // Handled before split, whose limit of six words and search for the first ")" do not suit free
    // text.
    if (key == "SPECIAL") {
        dvi_special(dvi, string_value(key, text));
        return;
    }
    words w = split(text, true);
    if (key == "SELECTFONT" && w.count == 3) {
        int number = integer_of(w[1], w[2], text);
        bool known = false;
        // The number must belong to a MAPFONT group already opened; otherwise the packet would
        // select a font that the virtual font does not define.
        for (const vf_mapfont &f : font_.fonts) {
            known = known || f.number == number;
        }
        if (!known) {
            refuse(text);
        }
        dvi_font(dvi, number);
    } else if (key == "SETCHAR" && w.count == 3) {
        dvi_set_char(dvi, code_of(w[1], w[2], text));
    } else if (key == "SETRULE" && w.count == 5) {
        // The height comes first in the item and the width second, the same order in which
        // dvi_set_rule takes them.
        int32_t height = fix_of(real_of(w[1], w[2], text), design_units_, text);
        int32_t width = fix_of(real_of(w[3], w[4], text), design_units_, text);
        dvi_set_rule(dvi, height, width);
    } else if ((key == "MOVERIGHT" || key == "MOVELEFT") && w.count == 3) {
        int32_t by = dimension(text);
        // A move to the left is written as a rightward move by the negated amount, and a move up
        // below as a negative downward one.
        dvi_right(dvi, key == "MOVERIGHT" ? by : negated(by, text));
    } else if ((key == "MOVEDOWN" || key == "MOVEUP") && w.count == 3) {
        int32_t by = dimension(text);
        dvi_down(dvi, key == "MOVEDOWN" ? by : negated(by, text));
    } else if (key == "PUSH" && w.count == 1) {
        ++pushed_;
        dvi_push(dvi);
    } else if (key == "POP" && w.count == 1 && pushed_ > 0) {
        --pushed_;
        dvi_pop(dvi);
    } else {
        refuse(text);
    }
}

}  // namespace metrix
