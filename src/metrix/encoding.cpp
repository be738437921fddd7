// Encoding files and the re-encoding of the raw font.
#include "metrix/encoding.h"

#include <array>
#include <cctype>
#include <cstring>

#include "metrix/afm.h"
#include "metrix/ligkern.h"
#include "metrix/output_files.h"
#include "metrix/substitution.h"
#include "trove/trove.h"

namespace metrix {

namespace {

// A name's position is its code: "Gamma" is 0, "space" 32, "A" 65 and "dieresis" 127. Inserting or
// dropping an entry shifts the code of each later one.
constexpr std::array<const char *, 128> tex_text = {
    "Gamma",      "Delta",
    "Theta",      "Lambda",
    "Xi",         "Pi",
    "Sigma",      "Upsilon",
    "Phi",        "Psi",
    "Omega",      "arrowup",
    "arrowdown",  "quotesingle",
    "exclamdown", "questiondown",
    "dotlessi",   "dotlessj",
    "grave",      "acute",
    "caron",      "breve",
    "macron",     "ring",
    "cedilla",    "germandbls",
    "ae",         "oe",
    "oslash",     "AE",
    "OE",         "Oslash",
    "space",      "exclam",
    "quotedbl",   "numbersign",
    "dollar",     "percent",
    "ampersand",  "quoteright",
    "parenleft",  "parenright",
    "asterisk",   "plus",
    "comma",      "hyphen",
    "period",     "slash",
    "zero",       "one",
    "two",        "three",
    "four",       "five",
    "six",        "seven",
    "eight",      "nine",
    "colon",      "semicolon",
    "less",       "equal",
    "greater",    "question",
    "at",         "A",
    "B",          "C",
    "D",          "E",
    "F",          "G",
    "H",          "I",
    "J",          "K",
    "L",          "M",
    "N",          "O",
    "P",          "Q",
    "R",          "S",
    "T",          "U",
    "V",          "W",
    "X",          "Y",
    "Z",          "bracketleft",
    "backslash",  "bracketright",
    "circumflex", "underscore",
    "quoteleft",  "a",
    "b",          "c",
    "d",          "e",
    "f",          "g",
    "h",          "i",
    "j",          "k",
    "l",          "m",
    "n",          "o",
    "p",          "q",
    "r",          "s",
    "t",          "u",
    "v",          "w",
    "x",          "y",
    "z",          "braceleft",
    "bar",        "braceright",
    "tilde",      "dieresis",
};

std::FILE *search_encoding_file(const char *name) {
    return trv_open_file(name, TRV_FMT_PS_HEADER);
}

// The range test keeps bytes from 128 up out of isalnum, whose answer for them depends on the
// locale; the cast keeps a negative char from reaching it.
bool starts_word(char c) {
    return c == '/' || c == '-' || c == '_' || c == '.' ||
           (static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c)));
}

// A slash may start a word but not continue one, so "/a/b" splits into "/a" and "/b" without a
// blank between them.
bool continues_word(char c) {
    return c != '/' && starts_word(c);
}

// A fresh line of the encoding file with its comment applied and cut off.
void next_encoding_line() {
    // Tokens are still owed when this is called, so the end of the file is fatal here, while
    // read_trailing_comments takes it as the normal end.
    if (!read_line())
        conv_error("! premature end in encoding file");
    char *percent = std::strchr(line_buffer.data(), '%');
    if (percent == nullptr)
        return;
    int comment = static_cast<int>(percent - line_buffer.data());
    // The comment is parsed before the cut, which overwrites its percent sign.
    if (!ignore_ligkern)
        parse_ligkern(comment);
    line_buffer[comment] = '\0';
}

// A lone "/" is refused, since it would give an empty name.
bool is_literal(const std::string &token) {
    return token.size() > 1 && token[0] == '/';
}

// Takes the tokens strictly in order from encoding_token, which fetches lines as needed, so the
// vector may be spread over lines in any way. A slot without a glyph still needs a literal, such
// as /.notdef, or the later names would move down a code.
void read_vector(encoding_vector &vector) {
    std::string token = encoding_token();
    if (!is_literal(token))
        conv_error("! first token in encoding must be literal encoding name");
    vector.name = token.substr(1);
    if (encoding_token() != "[")
        conv_error("! second token in encoding must be mark ([) token");
    for (std::string &name : vector.names) {
        token = encoding_token();
        if (!is_literal(token))
            conv_error("! tokens 3 to 257 in encoding must be literal names");
        name = token.substr(1);
    }
    if (encoding_token() != "]")
        conv_error("! token 258 in encoding must be make-array (])");
}

// The lines after the closing bracket are read only for their comments.
void read_trailing_comments() {
    // Text outside comments is skipped unchecked here, so PostScript code after the vector does no
    // harm.
    while (read_line()) {
        char *percent = std::strchr(line_buffer.data(), '%');
        if (percent == nullptr)
            continue;
        int comment = static_cast<int>(percent - line_buffer.data());
        if (!ignore_ligkern)
            parse_ligkern(comment);
        line_buffer[comment] = '\0';
    }
}

void read_encoding_file(const std::string &file, encoding_vector &vector) {
    set_input(open_encoding_file(file.c_str()));
    check_not_output(input_stream);
    // Makes the first encoding_token fetch a line of this file instead of scanning what an earlier
    // input left in line_buffer.
    scan_pos = no_scan;
    read_vector(vector);
    read_trailing_comments();
    trv_traced_fclose(input_stream);
    // read_encoding refuses to start while input_stream is set, so the input must be cleared
    // before the next encoding is read.
    set_input(nullptr);
    // This can be decided only after the trailing comments, as a LIGKERN line may stand below the
    // vector. A file with none gets the built-in ones.
    if (!ignore_ligkern && !ligkern_seen)
        apply_builtin_ligkern();
}

// Gives the raw font the codes of the PostScript vector.
void reencode(const encoding_vector &vector) {
    // Every character loses its raw code, also one whose slot a later namesake took.
    for (adobe_char *c : char_list)
        c->adobe_code = -1;
    adobe_by_code.fill(nullptr);
    // A name listed twice fills both slots, but the character keeps the later code: with "space"
    // at 32 and 160, adobe_by_code holds it at both and its adobe_code is 160. A name the font
    // lacks leaves its slot null.
    for (int i = 0; i < 256; ++i) {
        const std::string &name = vector.names[i];
        if (name.empty() || name == ".notdef")
            continue;
        adobe_char *c = lookup_char(name);
        if (c == nullptr)
            continue;
        c->adobe_code = i;
        adobe_by_code[i] = c;
    }
    coding_scheme = vector.name;
}

}  // namespace

std::FILE *(*open_encoding_file)(const char *name) = search_encoding_file;

// The table fills codes 0 to 127; the names from 128 up stay empty, which reencode treats like
// .notdef.
encoding_vector builtin_encoding() {
    encoding_vector vector;
    vector.name = "TeX text";
    for (size_t i = 0; i < tex_text.size(); ++i)
        vector.names[i] = tex_text[i];
    return vector;
}

// Scans on from scan_pos and leaves it just behind the token, so successive calls walk through the
// file: "/a/b[" gives "/a", "/b" and "[". Brackets and braces are tokens of one character.
std::string encoding_token() {
    for (;;) {
        if (scan_pos == no_scan || line_buffer[scan_pos] == '\0') {
            // A line holding only a comment is empty after the cut, so reading goes on until some
            // text is left.
            do {
                next_encoding_line();
            } while (line_buffer[0] == '\0');
        }
        while (line_buffer[scan_pos] != '\0' && is_separator(line_buffer[scan_pos]))
            ++scan_pos;
        // A line of nothing but separators ends at its terminator, and the outer loop then fetches
        // another.
        if (line_buffer[scan_pos] != '\0')
            break;
    }
    const char *start = line_buffer.data() + scan_pos;
    char c = *start;
    size_t length = 1;
    if (starts_word(c)) {
        while (continues_word(start[length]))
            ++length;
    } else if (std::strchr("[]{}", c) == nullptr) {
        // No token can start here, and nothing after it could be read: stop.
        conv_error("! character that cannot start a token in encoding file");
    }
    scan_pos += static_cast<int>(length);
    return std::string(start, length);
}

encoding_vector read_encoding(const std::optional<std::string> &file) {
    encoding_vector vector;
    // Cleared for each encoding, so that LIGKERN lines seen in an earlier file don't keep the
    // built-in ones from this one.
    ligkern_seen = false;
    if (input_stream != nullptr)
        conv_error("! oops; internal afmin error");
    if (!file) {
        vector = builtin_encoding();
        apply_builtin_ligkern();
    } else {
        read_encoding_file(*file, vector);
    }
    scan_pos = no_scan;
    return vector;
}

// The vector is kept after the first call, so later calls neither open the file again nor touch
// ignore_ligkern.
const encoding_vector &ps_encoding() {
    if (!ps_vector) {
        ignore_ligkern = true;  // its LIGKERN lines are not the virtual font's
        ps_vector = read_encoding(options.ps_encoding_file);
        ignore_ligkern = false;
    }
    return *ps_vector;
}

// Without -p the raw font keeps the codes it was read with. The output encoding comes last, with
// ignore_ligkern off, so its LIGKERN lines take effect on the font as re-encoded and substituted.
void read_encodings() {
    if (options.ps_encoding_file)
        reencode(ps_encoding());
    substitute_glyphs();
    ignore_ligkern = false;
    out_vector = read_encoding(options.out_encoding_file);
}

}  // namespace metrix
