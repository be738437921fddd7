// The CHARACTER lists of a property list: dimensions, NEXTLARGER, VARCHAR and the MAP.
#include "texfont/pl_parser.h"

namespace metrix {

// Reads one CHARACTER list into the font's entry for its code and turns a MAP into DVI bytes. Each
// list is walked by properties, which hands over one property name at a time; VARCHAR and MAP open
// lists of their own, and map passes its names on to map_command. The positions of NEXTLARGER and
// VARCHAR are kept in places_ because the characters they name may come later in the file, so they
// are checked when all is read. mapped_ tells finish which characters brought a MAP. A second
// CHARACTER list for a code goes on filling the same entry.
void pl_parser::character(pl_position opened) {
    int code = in_.byte_value();
    std::optional<vf_char> &slot = font_.chars[size_t(code)];
    vf_char &ch = slot ? *slot : slot.emplace();
    properties("CHARACTER", opened, [&](const std::string &name, pl_position at) {
        if (name == "CHARWD" || name == "CHARHT" || name == "CHARDP" || name == "CHARIC") {
            int32_t value = in_.dimension(units_);
            (name == "CHARWD"   ? ch.width
             : name == "CHARHT" ? ch.height
             : name == "CHARDP" ? ch.depth
                                : ch.italic) = value;
        } else if (name == "NEXTLARGER") {
            places_.next_larger[size_t(code)] = at;
            ch.next_larger = in_.byte_value();
        } else if (name == "VARCHAR") {
            // A nested list is read up to its own closing parenthesis, so this branch returns
            // before the close below; MAP does the same.
            places_.varchar[size_t(code)] = at;
            return varchar(ch, code, at);
        } else if (name == "MAP") {
            vpl_only(name, at);
            return map(ch, code, at);
        } else {
            unknown(name, at, "of a CHARACTER");
        }
        in_.close(name);
    });
}

// A missing REP repeats the character itself.
void pl_parser::varchar(vf_char &ch, int code, pl_position opened) {
    // Zero stands for an absent TOP, MID or BOT, and check_tags passes over it, so an explicit 0
    // there reads the same as none.
    extensible_recipe r{0, 0, 0, code};
    properties("VARCHAR", opened, [&](const std::string &name, pl_position at) {
        int *piece = name == "TOP"   ? &r.top
                     : name == "MID" ? &r.mid
                     : name == "BOT" ? &r.bot
                     : name == "REP" ? &r.rep
                                     : nullptr;
        if (piece == nullptr) {
            unknown(name, at, "of a VARCHAR");
        }
        *piece = in_.byte_value();
        in_.close(name);
    });
    ch.varchar = r;
}

// A second MAP replaces the first. mapped_ is set even if the list turns out empty: such a
// character draws nothing, whereas one without a MAP gets a default from finish.
void pl_parser::map(vf_char &ch, int code, pl_position opened) {
    ch.dvi.clear();
    mapped_[size_t(code)] = true;
    int pushed = 0;
    properties("MAP", opened, [&](const std::string &name, pl_position at) {
        if (!map_command(ch.dvi, name, pushed)) {
            unknown(name, at, "of a MAP");
        }
        in_.close(name);
    });
    if (pushed != 0) {
        in_.fail("the MAP ends with a PUSH that no POP matches");
    }
}

namespace {

int hex_digit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

}  // namespace

// Pairs of hexadecimal digits, blanks between them allowed.
std::string pl_parser::special_hex() {
    in_.skip_blanks();
    pl_position at = in_.position();
    std::string text = in_.string_value(), bytes;
    // -1 means that no digit is waiting. In the text "4 1" the 4 waits in high, the blank is
    // passed over and the 1 completes 4 * 16 + 1 = 65.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        int d = hex_digit(c);
        if (d < 0) {
            throw pl_failure{at, "expected pairs of hexadecimal digits after SPECIALHEX"};
        }
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(char(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) {
        throw pl_failure{at, "SPECIALHEX ends in half a byte"};
    }
    return bytes;
}

// MOVELEFT and MOVEUP become negative movements to the right and down, the two directions that DVI
// has commands for.
int32_t pl_parser::move_amount(bool negated) {
    in_.skip_blanks();
    pl_position at = in_.position();
    int32_t by = in_.fix_value(units_);
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow.
    if (negated && by == INT32_MIN) {
        throw pl_failure{at, "real number too large: it must be below 2048 design sizes"};
    }
    return negated ? -by : by;
}

// Appends the DVI bytes of one property to dvi. For an unknown name it returns false with nothing
// read or written, and map reports the name.
bool pl_parser::map_command(byte_string &dvi, const std::string &name, int &pushed) {
    if (name == "SELECTFONT") {
        in_.skip_blanks();
        pl_position at = in_.position();
        int number = in_.integer_value("a font number");
        bool known = false;
        // A MAPFONT enters font_.fonts when its list ends, so the font must be declared earlier in
        // the file than the MAP that selects it.
        for (const vf_mapfont &f : font_.fonts) {
            known = known || f.number == number;
        }
        if (!known) {
            throw pl_failure{at, "no MAPFONT D " + std::to_string(number) + " comes before"};
        }
        dvi_font(dvi, number);
    } else if (name == "SETCHAR") {
        dvi_set_char(dvi, in_.byte_value());
    } else if (name == "SETRULE") {
        // The height is read in a statement of its own: as two arguments of one call, the reads
        // could run in either order, and the file gives the height first.
        int32_t height = in_.fix_value(units_);
        dvi_set_rule(dvi, height, in_.fix_value(units_));
    } else if (name == "MOVERIGHT" || name == "MOVELEFT") {
        dvi_right(dvi, move_amount(name == "MOVELEFT"));
    } else if (name == "MOVEDOWN" || name == "MOVEUP") {
        dvi_down(dvi, move_amount(name == "MOVEUP"));
    } else if (name == "PUSH") {
        ++pushed;
        dvi_push(dvi);
    } else if (name == "POP") {
        if (pushed == 0) {
            in_.fail("POP without a PUSH before it in this MAP");
        }
        --pushed;
        dvi_pop(dvi);
    } else if (name == "SPECIAL") {
        dvi_special(dvi, in_.string_value());
    } else if (name == "SPECIALHEX") {
        dvi_special(dvi, special_hex());
    } else {
        return false;
    }
    return true;
}

}  // namespace metrix
