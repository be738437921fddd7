// VPL writer. Every property line ends with a line break and the indentation of the level
// that follows it, so closing parentheses stand on lines of their own.
#include "metrix/vpl.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "metrix/assign.h"
#include "metrix/model.h"
#include "metrix/output_files.h"

namespace metrix {
namespace {

// Not owned, and null unless set_vpl_listener installed one. vpl_out passes each property, opening
// and closing to it before writing the same text, so a collector such as the one write_vpl_and_vf
// installs sees exactly the items of the VPL file, in file order.
vpl_listener *listener = nullptr;

// Tries a stack buffer first: up to 127 characters fit beside the terminator, and anything longer
// is formatted a second time into a string of the length the first call returned.
template <typename... Args>
std::string format(const char *pattern, Args... args) {
    char small[128];
    int n = std::snprintf(small, sizeof small, pattern, args...);
    if (n >= 0 && size_t(n) < sizeof small) {
        return std::string(small, size_t(n));
    }
    // The length leaves out the terminator. The second call may still be given size() + 1, since a
    // string's buffer has room for the null after its last character. A failed first call gives an
    // empty text.
    std::string text(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// Writes the nested property list and keeps the current depth. Each call ends by indenting the
// line after it, so callers pass text without leading blanks or line breaks.
class vpl_out {
  public:
    void property(std::string_view text) {
        if (listener != nullptr) {
            listener->property(text);
        }
        put(text);
        put("\n");
        indent();
    }
    void open(std::string_view head) {
        if (listener != nullptr) {
            listener->open(head);
        }
        ++level_;
        put("(");
        put(head);
        put("\n");
        indent();
    }
    void close() {
        if (listener != nullptr) {
            listener->close();
        }
        // The parenthesis itself was already indented at the inner level by the call before;
        // lowering the level first only affects the line that follows it.
        --level_;
        put(")\n");
        indent();
    }
    int level() const { return level_; }

  private:
    void indent() {
        for (int i = 0; i < level_; ++i) {
            put("   ");
        }
    }
    void put(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), options.vpl_file) != text.size()) {
            conv_error("! can't write vpl output file");
        }
    }
    int level_ = 0;
};

bool is_ascii_alnum(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decides between the two ways to write a code. code_text and comment_suffix both ask it, so a
// code gets a comment with its name only where the code itself is in octal.
bool letter_form(int code) {
    return !options.octal_codes && code < 128 && is_ascii_alnum(code);
}

// For example 65 gives "C A" and 38 gives "O 46"; with octal_codes set, 65 gives "O 101".
std::string code_text(int code) {
    return letter_form(code) ? format("C %c", code) : format("O %o", unsigned(code));
}

// The code indexes tex_by_code, so it must be 0 to 255.
std::string comment_suffix(int code) {
    const adobe_char *at = tex_by_code[size_t(code)];
    if (letter_form(code) || at == nullptr) {
        return "";
    }
    return " (comment " + at->name + ")";
}

double scaled(int64_t v) {
    return double(v) * double(options.smallcaps_scale);
}

bool has_code(const adobe_char *ch) {
    return ch != nullptr && ch->tex_code >= 0;
}

// A family longer than 19 characters keeps its first 9 and last 10, so the suffixes at the end
// survive: "TeX-abcdefghijkl-E-S-CSC" becomes "TeX-abcdekl-E-S-CSC".
std::string family_text() {
    std::string family = "TeX-" + options.output_base;
    family += options.efactor != 1.0f ? "-E" : "";
    family += options.slant != 0.0f ? "-S" : "";
    family += options.vpl_level != 1 ? "-CSC" : "";
    if (family.size() > 19) {
        family = family.substr(0, 9) + family.substr(family.size() - 10);
    }
    return family;
}

// The name of the output vector is added only when it differs from the raw font's scheme. A text
// beyond 39 characters is reported and then cut, so it loses the end of the output vector's name
// first.
std::string coding_scheme_text() {
    std::string text =
        out_vector.name == coding_scheme ? coding_scheme : coding_scheme + " + " + out_vector.name;
    if (text.size() > 39) {
        conv_error("Coding scheme too long; shortening to 39 characters.");
        text.resize(39);
    }
    return text;
}

void write_heading(vpl_out &out) {
    out.property("(VTITLE Created by " + options.title_text + ")");
    out.property("(COMMENT Please edit that VTITLE if you edit this file)");
    out.property("(FAMILY " + family_text() + ")");
    out.property("(CODINGSCHEME " + coding_scheme_text() + ")");
    out.property("(DESIGNSIZE R 10.0)");
    out.property("(DESIGNUNITS R 1000)");
    out.property("(COMMENT DESIGNSIZE (1 em) IS IN POINTS)");
    out.property("(COMMENT OTHER DIMENSIONS ARE MULTIPLES OF DESIGNSIZE/1000)");
    // A negative boundary_char means that the font has none.
    if (boundary_char >= 0) {
        out.property(format("(BOUNDARYCHAR O %lo)", (unsigned long)boundary_char));
    }
}

void write_fontdimen(vpl_out &out) {
    out.open("FONTDIMEN");
    // slant_value is computed by slant_parameter while build_tfm runs, so the TFM must be built
    // before this is written.
    if (slant_value != 0) {
        out.property(format("(SLANT R %f)", slant_value));
    }
    out.property(format("(SPACE D %d)", font_space));
    if (!fixed_pitch) {
        out.property(format("(STRETCH D %d)", transform(200, 0)));
        out.property(format("(SHRINK D %d)", transform(100, 0)));
    }
    out.property(format("(XHEIGHT D %d)", x_height));
    out.property(format("(QUAD D %d)", transform(1000, 0)));
    // A fixed-pitch font has no stretch or shrink, and its extra space is a whole space, so that
    // the gap after a sentence stays a multiple of the pitch.
    out.property(format("(EXTRASPACE D %d)", fixed_pitch ? font_space : transform(111, 0)));
    out.close();
}

// The half added before the truncation rounds to the nearest unit: a scale of 0.8 gives 800. The
// comparison is negated so that a value that is not a number also ends in the error.
int fontat() {
    double at = double(options.smallcaps_scale) * 1000 + 0.5;
    if (!(at < 2147483648.0)) {
        conv_error("! small caps height too large for vpl file");
        return 0;
    }
    return int(at);
}

// Both entries name the same raw font; number 1 is that font at the small capitals' size.
// write_map selects it by this number, so the two must agree.
void write_mapfonts(vpl_out &out) {
    out.open("MAPFONT D 0");
    out.property("(FONTNAME " + options.output_base + ")");
    out.close();
    if (options.vpl_level > 1) {
        out.open("MAPFONT D 1");
        out.property("(FONTNAME " + options.output_base + ")");
        out.property(format("(FONTAT D %d)", fontat()));
        out.close();
    }
}

// The successor and the substitute of a ligature that is written, both with codes; none for
// one that is not.
struct written_lig {
    const adobe_char *successor;
    const adobe_char *substitute;
};

// The boundary program, has_program and write_ligatures all decide through this function, so they
// agree on which ligatures reach the file.
std::optional<written_lig> lig_written(const lig_entry &lig) {
    const adobe_char *successor = lookup_char(lig.successor);
    if (!has_code(successor))
        return std::nullopt;
    const adobe_char *substitute = lookup_char(lig.substitute);
    if (!has_code(substitute))
        return std::nullopt;
    return written_lig{successor, substitute};
}

void write_boundary_program(vpl_out &out) {
    const adobe_char *boundary = lookup_char("||");
    if (boundary == nullptr) {
        return;
    }
    // The label waits for the first ligature that is really written, so a boundary without any
    // gets neither a label nor a STOP.
    bool labelled = false;
    for (const lig_entry &lig : boundary->ligs) {
        std::optional<written_lig> written = lig_written(lig);
        if (!written) {
            continue;
        }
        const auto [succ, sub] = *written;
        if (!labelled) {
            out.property("(LABEL BOUNDARYCHAR)");
            labelled = true;
        }
        // A successor at several codes needs one instruction for each, while the result is named
        // by its first code only.
        for (int e : codes_of(*succ)) {
            out.property(format("(%s %s O %o)", lig_op_keywords[size_t(lig.operation)],
                                code_text(e).c_str(), unsigned(sub->tex_code)));
        }
    }
    if (labelled) {
        out.property("(STOP)");
    }
}

// Whether the program of `x` at its first code `code` holds an instruction: a ligature (not
// for a small capital) or a kern towards a code that is not a small capital.
bool has_program(int code, const adobe_char &x) {
    // These tests must follow what char_program writes. If they differed, alias_labels could label
    // a code that also has its own program, or leave one without its kerns.
    bool small = smallcap_upper[size_t(code)] != nullptr;
    if (!small) {
        for (const lig_entry &lig : x.ligs) {
            if (lig_written(lig)) {
                return true;
            }
        }
    }
    const adobe_char *source = small ? smallcap_upper[size_t(code)] : &x;
    for (const kern_entry &kern : source->kerns) {
        if (const adobe_char *succ = lookup_char(kern.successor)) {
            for (int e : codes_of(*succ)) {
                if (smallcap_upper[size_t(e)] == nullptr) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The lig/kern program of one character, written at its first code.
class char_program {
  public:
    char_program(vpl_out &out, int code, adobe_char &x, std::array<bool, 256> &aliased)
        : out_(out),
          code_(code),
          x_(x),
          small_(smallcap_upper[size_t(code)] != nullptr),
          aliased_(aliased) {}

    // Ligatures come before kerns because the alias labels stand at the first kern: an aliased
    // character enters the program there and shares the kerns but not the ligatures. STOP is left
    // out when no instruction was written, as pending_ is then still set.
    void write() {
        if (!small_) {
            write_ligatures();
        }
        write_kerns();
        if (!pending_) {
            out_.property("(STOP)");
        }
    }

  private:
    void label_line(int code) {
        out_.property("(LABEL " + code_text(code) + ")" + comment_suffix(code));
    }
    // Called before every instruction but acts only once, so a character without instructions
    // leaves no label behind. All codes of the character share the one program.
    void labels() {
        if (pending_) {
            for (int code : codes_of(x_)) {
                label_line(code);
            }
            pending_ = false;
        }
    }
    void write_ligatures() {
        for (const lig_entry &lig : x_.ligs) {
            std::optional<written_lig> written = lig_written(lig);
            if (!written) {
                continue;
            }
            const auto [succ, sub] = *written;
            labels();
            for (int e : codes_of(*succ)) {
                out_.property(format("(%s %s O %o)", lig_op_keywords[size_t(lig.operation)],
                                     code_text(e).c_str(), unsigned(sub->tex_code)));
                if (lig.boundary != 0) {
                    break;  // the right boundary has one code only
                }
            }
        }
    }
    // Characters sharing these kerns are labelled once, just before the first of them. An
    // aliased character that has a program of its own in this file (small capitals give it
    // kerns after the alias was made), or that another alias labelled already, keeps that
    // one: a code labelled twice would mean one program to one reader and another to the next.
    void alias_labels() {
        for (const kern_alias &alias : x_.kern_like) {
            const adobe_char *a = alias.character;
            int code = a != nullptr ? a->tex_code : -1;
            if (code >= 0 && code < 256 && !aliased_[size_t(code)] && !has_program(code, *a)) {
                aliased_[size_t(code)] = true;
                label_line(code);
            }
        }
        // Emptying the list makes the calls for later kerns do nothing, so the labels stand only
        // before the first kern.
        x_.kern_like.clear();
    }
    void krn_line(int code, const std::string &amount) {
        out_.property("(KRN " + code_text(code) + " R " + amount + ")" + comment_suffix(code));
    }
    // `e` is never a small capital's code. With a scale of 0.8, a kern of -80 between A and V
    // gives A's program V at -80 and v at -64.0, and gives a's program only v at -64.0. Towards a
    // character without a lowercase partner, such as a period, A keeps the full amount and a gets
    // the scaled one.
    void kern_lines(int e, int amount) {
        const adobe_char *lower = smallcap_lower[size_t(e)];
        if (!small_) {
            krn_line(e, format("%d", amount));
        } else if (lower == nullptr) {
            krn_line(e, format("%.1f", scaled(amount)));
        }
        if (lower != nullptr) {
            std::string scaled_amount = format("%.1f", scaled(amount));
            for (int f : codes_of(*lower)) {
                krn_line(f, scaled_amount);
            }
        }
    }
    void write_kerns() {
        // A small capital is kerned like the capital it shows, not like the lowercase character
        // whose code it has.
        const adobe_char *source = small_ ? smallcap_upper[size_t(code_)] : &x_;
        for (const kern_entry &kern : source->kerns) {
            const adobe_char *succ = lookup_char(kern.successor);
            if (succ == nullptr) {
                continue;
            }
            for (int e : codes_of(*succ)) {
                // Codes that show small capitals are served by kern_lines through the kern towards
                // their capital; the lowercase character's own kern would not fit the shape drawn
                // there.
                if (smallcap_upper[size_t(e)] != nullptr) {
                    continue;
                }
                labels();
                alias_labels();
                kern_lines(e, kern.amount);
            }
        }
    }

    vpl_out &out_;
    int code_;
    // Not const, because alias_labels empties its kern_like.
    adobe_char &x_;
    bool small_;
    // Shared by all the programs of one LIGTABLE, so that a code is aliased at most once in the
    // whole table.
    std::array<bool, 256> &aliased_;
    bool pending_ = true;
};

void write_ligtable(vpl_out &out) {
    out.open("LIGTABLE");
    write_boundary_program(out);
    std::array<bool, 256> aliased{};
    for (int c = 0; c < 256; ++c) {
        adobe_char *x = tex_by_code[size_t(c)];
        // A character at several codes is met once for each, but its program is written only at
        // its first code; the labels cover the others.
        if (x != nullptr && x->tex_code == c) {
            char_program(out, c, *x, aliased).write();
        }
    }
    out.close();
}

// Height, depth and italic correction are left out when zero. The depth is lly with its sign
// turned, so -200 gives 200; the italic correction is how far the box passes the width, so urx 530
// with width 500 gives 30.
void write_metrics(vpl_out &out, const adobe_char &x) {
    out.property(format("(CHARWD R %d)", x.width));
    if (int64_t h = vpl_height(x); h != 0) {
        out.property(format("(CHARHT R %lld)", (long long)h));
    }
    if (x.lly != 0) {
        out.property(format("(CHARDP R %lld)", -(long long)x.lly));
    }
    if (x.width < x.urx) {
        out.property(format("(CHARIC R %lld)", (long long)x.urx - x.width));
    }
}

void write_scaled_metrics(vpl_out &out, const adobe_char &u) {
    out.property(format("(CHARWD R %.1f)", scaled(u.width)));
    if (int64_t h = vpl_height(u); h != 0) {
        out.property(format("(CHARHT R %.1f)", scaled(h)));
    }
    if (u.lly != 0) {
        out.property(format("(CHARDP R %.1f)", -scaled(u.lly)));
    }
    if (u.width < u.urx) {
        out.property(format("(CHARIC R %.1f)", scaled(int64_t(u.urx) - u.width)));
    }
}

void move(vpl_out &out, const char *what, int64_t by, bool small) {
    out.property(small ? format("(%s R %.1f)", what, scaled(by))
                       : format("(%s R %lld)", what, (long long)by));
}

void setchar(vpl_out &out, int raw_code) {
    out.property(format("(SETCHAR O %o)", unsigned(raw_code)));
}

// Parts without a code of their own in either font are left out of the drawing.
void write_parts(vpl_out &out, const adobe_char &m, bool small) {
    // The position reached so far, in unscaled units; moves are written relative to it, and only
    // move applies the scale, so the comparisons with dx and dy stay exact.
    int64_t h = 0, v = 0;
    for (const pcc_entry &part : m.parts) {
        const adobe_char *p = lookup_char(part.name);
        if (!has_code(p) || !is_raw_code(p->adobe_code)) {
            continue;
        }
        if (part.dx != h) {
            move(out, "MOVERIGHT", part.dx - h, small);
            h = part.dx;
        }
        if (part.dy != v) {
            move(out, "MOVEUP", part.dy - v, small);
            v = part.dy;
        }
        setchar(out, p->adobe_code);
        const adobe_char *at = tex_by_code[size_t(p->tex_code)];
        // Setting a character advances by its width. For the rebuilt germandbls with an S 556
        // wide, the first S brings h to 556, which is the second part's dx, so no move is written
        // between them.
        h += (at != nullptr ? at : p)->width;
    }
}

void write_map(vpl_out &out, int code, const adobe_char &m, bool small) {
    // Without a MAP, a VPL character is set from the same code of the first MAPFONT, which is
    // already right here. A small capital always needs one, to select the scaled font.
    if (m.adobe_code == code && !small) {
        return;
    }
    out.open("MAP");
    if (small) {
        out.property("(SELECTFONT D 1)");
    }
    // A raw code of its own wins over parts, which are drawn only when adobe_code is negative;
    // rebuild_germandbls sets it to -1 for that reason.
    if (m.parts.empty() || m.adobe_code >= 0) {
        // A small capital whose capital is neither in the raw font nor built from parts has
        // nothing to set: its MAP stays empty rather than name a code the TFM file lacks.
        if (is_raw_code(m.adobe_code)) {
            setchar(out, m.adobe_code);
        }
    } else {
        write_parts(out, m, small);
    }
    out.close();
}

void write_character(vpl_out &out, int code, const adobe_char &x) {
    std::string head = "CHARACTER " + code_text(code);
    if (!letter_form(code)) {
        head += " (comment " + x.name + ")";
    }
    out.open(head);
    // The code decides, not the character: metrics and drawing both come from the capital when
    // there is one, while the comment in the heading keeps the name of `x`.
    const adobe_char *upper = smallcap_upper[size_t(code)];
    if (upper != nullptr) {
        write_scaled_metrics(out, *upper);
    } else {
        write_metrics(out, x);
    }
    write_map(out, code, upper != nullptr ? *upper : x, upper != nullptr);
    out.close();
}

}  // namespace

// The pointer is kept until the next call, so the caller must pass null before its listener goes
// away, as listening_to_vpl does in its destructor.
void set_vpl_listener(vpl_listener *l) {
    listener = l;
}

// TeX raises an accent by the letter's height less the x-height, so the height of a letter is
// chosen to put the accent where the ready-made accented glyph has it. With x_height 450, acute
// reaching 680 and aacute 690, "a" gets 460 and its accent is raised by 10. The first accent found
// together with its accented letter decides; without one, or with an x_height of 50 or less, the
// top of the box is used.
int64_t vpl_height(const adobe_char &x) {
    if (x_height > 50 && x.name.size() == 1) {
        for (const char *accent : {"acute", "tilde", "caron", "dieresis"}) {
            const adobe_char *a = lookup_char(accent);
            const adobe_char *accented = lookup_char(x.name + accent);
            if (a != nullptr && accented != nullptr) {
                return int64_t(accented->ury) - a->ury + x_height;
            }
        }
    }
    return x.ury;
}

void write_vpl() {
    vpl_out out;
    write_heading(out);
    write_fontdimen(out);
    write_mapfonts(out);
    write_ligtable(out);
    // Unlike the LIGTABLE, this writes an entry for every occupied code, so a character at several
    // codes is described at each.
    for (int c = 0; c < 256; ++c) {
        if (const adobe_char *x = tex_by_code[size_t(c)]) {
            write_character(out, c, *x);
        }
    }
    if (out.level() != 0) {
        conv_error("! I forgot to match the parentheses");
    }
    check_output(options.vpl_file);
    // Streams the output-file registry does not know (tests) are checked here.
    if (std::fflush(options.vpl_file) != 0 || std::ferror(options.vpl_file) != 0) {
        conv_error("! can't write vpl output file");
    }
}

}  // namespace metrix
