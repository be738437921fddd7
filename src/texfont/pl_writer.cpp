// The property list of a TFM file, or of a VF file and its TFM file.
#include "texfont/pl_writer.h"

#include <cstdio>

#include "texfont/pl_scanner.h"
#include "texfont/pl_text.h"

namespace metrix {
namespace {

// Writes a font's tables as property-list text, starting from property_list_text(), which calls
// the section writers in the order the properties appear. They all append to one pl_text, and
// those that can fail return false with error set; the partial text is then dropped, so a list may
// be left open on failure. For a virtual font the packets and the TFM characters are checked
// against each other both ways. Numbers go through real() and octal(), and fix_word_text() tests
// its decimals with the same functions the scanner uses to read them.
constexpr const char *param_names[] = {"SLANT",   "SPACE", "STRETCH",   "SHRINK",
                                       "XHEIGHT", "QUAD",  "EXTRASPACE"};

std::string octal(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "O %o", unsigned(v));
    return text;
}

std::string real(int32_t fix) {
    return "R " + fix_word_text(fix);
}

// A string property reads back as written unless it begins with a blank (which the parser
// skips) or holds a parenthesis without its pair.
bool sayable(std::string_view text) {
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r' ||
                          text[0] == '\f')) {
        return false;
    }
    int depth = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        // Stopping at the first negative depth catches ")(", whose counts match although the first
        // parenthesis closes nothing.
        if (depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

// "NAME text", or none with `error` set when the text cannot be said.
bool string_property(pl_text &out, const char *name, std::string_view text, std::string &error) {
    if (!sayable(text)) {
        error = std::string("its ") + name +
                " begins with a blank or holds a parenthesis without its pair";
        return false;
    }
    out.property(std::string(name) + " " + std::string(text));
    return true;
}

bool write_header(pl_text &out, const tfm_file &tfm, std::string &error) {
    // The length tests follow the TFM header layout: the coding scheme ends with word 11, the
    // family with word 16, and word 17 holds the flag in its top byte and the face in its lowest.
    // A shorter header lacks these fields, so they are left out.
    if (tfm.header.size() >= 17 && !string_property(out, "FAMILY", tfm.font_id(), error)) {
        return false;
    }
    if (tfm.header.size() >= 18 && (tfm.header[17] & 0xff) != 0) {
        out.property("FACE " + octal(tfm.header[17] & 0xff));
    }
    if (tfm.header.size() >= 12 &&
        !string_property(out, "CODINGSCHEME", tfm.coding_scheme(), error)) {
        return false;
    }
    out.property("DESIGNSIZE " + real(int32_t(tfm.design_size())));
    out.property("COMMENT DESIGNSIZE IS IN POINTS");
    out.property("COMMENT OTHER SIZES ARE MULTIPLES OF DESIGNSIZE");
    out.property("CHECKSUM " + octal(tfm.checksum()));
    if (tfm.header.size() >= 18) {
        out.property(std::string("SEVENBITSAFEFLAG ") +
                     ((tfm.header[17] >> 24) == 0x80 ? "TRUE" : "FALSE"));
    }
    // Words 0 to 17 have named properties above, so a header of 20 words adds HEADER D 18 and
    // HEADER D 19.
    for (size_t i = 18; i < tfm.header.size(); ++i) {
        out.property("HEADER D " + std::to_string(i) + " " + octal(tfm.header[i]));
    }
    if (int bchar = right_boundary_of(tfm); bchar >= 0) {
        out.property("BOUNDARYCHAR " + code_name(bchar));
    }
    return true;
}

void write_params(pl_text &out, const tfm_file &tfm) {
    if (tfm.params.empty()) {
        return;
    }
    out.open("FONTDIMEN");
    for (size_t i = 0; i < tfm.params.size(); ++i) {
        // Parameters are numbered from 1, so index 7, the first without a name of its own, becomes
        // PARAMETER D 8.
        std::string name = i < 7 ? param_names[i] : "PARAMETER D " + std::to_string(i + 1);
        out.property(name + " " + real(tfm.params[i]));
    }
    out.close();
}

bool write_mapfonts(pl_text &out, const vf_file &vf, std::string &error) {
    // Follows font_order, not the order of the map, so the fonts keep their sequence. Each number
    // listed there must be a key of fonts, or at() throws.
    for (int number : vf.font_order) {
        const vf_font_def &f = vf.fonts.at(number);
        out.open("MAPFONT D " + std::to_string(number));
        if (!string_property(out, "FONTNAME", f.name, error) ||
            (!f.area.empty() && !string_property(out, "FONTAREA", f.area, error))) {
            return false;
        }
        out.property("FONTCHECKSUM " + octal(f.checksum));
        out.property("FONTAT " + real(int32_t(f.at)));
        out.property("FONTDSIZE " + real(int32_t(f.design_size)));
        out.close();
    }
    return true;
}

// Text that the parser reads back as it stands, else the bytes in hexadecimal.
void write_special(pl_text &out, const std::string &text) {
    // The parser skips blanks before a string, so a leading one would be lost; such text goes out
    // in hexadecimal, as does empty text. For example " A" becomes SPECIALHEX 20 41.
    bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ';
    int depth = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        plain = plain && c >= ' ' && c <= '~' && depth >= 0;
    }
    if (plain && depth == 0) {
        out.property("SPECIAL " + text);
        return;
    }
    std::string hex = "SPECIALHEX";
    // The unsigned type matters: a negative char would be widened and print as more than two
    // digits, which do not fit in pair.
    for (unsigned char c : text) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02X", c);
        hex += pair;
    }
    out.property(hex);
}

bool write_command(pl_text &out, const std::string &command, std::string &error) {
    // Only the first blank separates the operation from its operands, so blanks inside the text of
    // a special survive. Without a blank, as in "push", rest is empty.
    size_t blank = command.find(' ');
    std::string op = command.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
    // The code is read as a long long because one too large for int would make std::stoi throw;
    // after the test std::stoi cannot overflow. A larger code falls through to the error at the
    // end.
    if (op == "set" && std::stoll(rest) <= 255) {
        out.property("SETCHAR " + code_name(std::stoi(rest)));
    } else if (op == "right" || op == "down") {
        out.property((op == "right" ? "MOVERIGHT " : "MOVEDOWN ") + real(std::stoi(rest)));
    } else if (op == "font") {
        out.property("SELECTFONT D " + rest);
    } else if (op == "push" || op == "pop") {
        out.property(op == "push" ? "PUSH" : "POP");
    } else if (op == "rule") {
        size_t between = rest.find(' ');
        out.property("SETRULE " + real(std::stoi(rest.substr(0, between))) + " " +
                     real(std::stoi(rest.substr(between + 1))));
    } else if (op == "special") {
        write_special(out, rest);
    } else {
        error = "a packet sets a character beyond code 255";
        return false;
    }
    return true;
}

bool write_map(pl_text &out, int code, const vf_packet &p, std::string &error) {
    // A packet that sets its own code in the first font is the default of a character.
    if (p.commands.size() == 1 && p.commands[0] == "set " + std::to_string(code)) {
        return true;
    }
    out.open("MAP");
    for (const std::string &command : p.commands) {
        if (!write_command(out, command, error)) {
            return false;
        }
    }
    out.close();
    return true;
}

void write_dimensions(pl_text &out, const tfm_file &tfm, const tfm_char &ch) {
    out.property("CHARWD " + real(tfm.widths[size_t(ch.width_index)]));
    // Index 0 of the height, depth and italic tables stands for zero in a TFM file, so the
    // property is left out. The width is written without a test because the caller skips
    // characters of width index 0.
    if (ch.height_index != 0) {
        out.property("CHARHT " + real(tfm.heights[size_t(ch.height_index)]));
    }
    if (ch.depth_index != 0) {
        out.property("CHARDP " + real(tfm.depths[size_t(ch.depth_index)]));
    }
    if (ch.italic_index != 0) {
        out.property("CHARIC " + real(tfm.italics[size_t(ch.italic_index)]));
    }
}

void write_tag(pl_text &out, const tfm_file &tfm, const tfm_char &ch) {
    if (ch.tag == 2) {
        out.property("NEXTLARGER " + code_name(ch.remainder));
    } else if (ch.tag == 3) {
        uint32_t r = tfm.exten[size_t(ch.remainder)];
        out.open("VARCHAR");
        const char *names[] = {"TOP", "MID", "BOT", "REP"};
        for (int i = 0; i < 4; ++i) {
            // The four pieces lie in the word from the top byte down. For 0x30003142 this gives
            // TOP C 0, no MID, BOT C 1 and REP C B. REP is written even when it is 0, since a
            // recipe always has a repeated piece.
            int piece = int(r >> (24 - 8 * i) & 0xff);
            if (piece != 0 || i == 3) {
                out.property(std::string(names[i]) + " " + code_name(piece));
            }
        }
        out.close();
    }
}

bool write_characters(pl_text &out, const tfm_file &tfm, const vf_file *vf, std::string &error) {
    for (int c = tfm.counts.bc; c <= tfm.counts.ec; ++c) {
        const tfm_char &ch = tfm.chars[size_t(c - tfm.counts.bc)];
        // Width index 0 marks a code within the range that has no character.
        if (ch.width_index == 0) {
            continue;
        }
        out.open("CHARACTER " + code_name(c));
        write_dimensions(out, tfm, ch);
        write_tag(out, tfm, ch);
        if (vf != nullptr) {
            auto p = vf->packets.find(c);
            if (p == vf->packets.end()) {
                error = "the VF file has no packet for " + code_name(c);
                return false;
            }
            // The widths are compared as exact fix_words, since the text has one CHARWD to serve
            // both files.
            if (p->second.width != tfm.widths[size_t(ch.width_index)]) {
                error = "the VF file gives " + code_name(c) + " another width";
                return false;
            }
            if (!write_map(out, c, p->second, error)) {
                return false;
            }
        }
        out.close();
    }
    return true;
}

// Finds packets without a character, the reverse of the test in write_characters(), which finds
// characters without a packet. The range is tested first because chars holds entries for bc to ec
// only.
bool packets_have_characters(const tfm_file &tfm, const vf_file &vf, std::string &error) {
    for (const auto &[code, p] : vf.packets) {
        if (code < tfm.counts.bc || code > tfm.counts.ec ||
            tfm.chars[size_t(code - tfm.counts.bc)].width_index == 0) {
            error = "the VF file has a packet for " + code_name(code) + ", which its TFM lacks";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string fix_word_text(int32_t fix) {
    // Widened before the sign changes, because the negative of the smallest int32_t does not fit
    // 32 bits.
    const int64_t magnitude = fix < 0 ? -int64_t(fix) : int64_t(fix);
    std::string text;
    int64_t scale = 1;
    // Seven decimals always give the fix_word back: they err by less than half of 2^-20.
    for (int places = 1; places <= 7; ++places) {
        scale *= 10;
        // magnitude / 2^20 rounded to `places` decimals
        int64_t scaled = (magnitude * scale * 2 + (int64_t(1) << 20)) / (int64_t(1) << 21);
        std::string decimals = std::to_string(scaled % scale);
        // Restores the zeros that to_string() drops: 105 at two places leaves 5, which must become
        // "05" to give 1.05.
        decimals.insert(0, size_t(places) - decimals.size(), '0');
        // The sign is taken from fix because the whole part of a value such as -0.5 is 0 and
        // cannot carry it.
        text = (fix < 0 ? "-" : "") + std::to_string(scaled / scale) + "." + decimals;
        std::optional<decimal> d = parse_decimal(text);
        if (d && printed_fix_word(*d, decimal{1, 0}) == fix) {
            break;
        }
    }
    return text;
}

std::optional<std::string> property_list_text(const tfm_file &tfm, const vf_file *vf,
                                              std::string &error) {
    pl_text out;
    if (vf != nullptr && !string_property(out, "VTITLE", vf->comment, error)) {
        return std::nullopt;
    }
    if (!write_header(out, tfm, error)) {
        return std::nullopt;
    }
    write_params(out, tfm);
    // Fonts come before the characters, whose MAP lists select them by number.
    if (vf != nullptr &&
        (!write_mapfonts(out, *vf, error) || !packets_have_characters(tfm, *vf, error))) {
        return std::nullopt;
    }
    if (!write_ligtable(out, tfm, error) || !write_characters(out, tfm, vf, error)) {
        return std::nullopt;
    }
    return out.text();
}

}  // namespace metrix
