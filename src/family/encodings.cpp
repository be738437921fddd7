// The text encodings, slot by slot as the LaTeX encoding guide lays them out. Glyph names are
// the Adobe names where a font is likely to carry the glyph; the slots that no font program
// fills by itself (the compound word marks, the capital accents) keep descriptive names, so
// that the report lists them as missing rather than filling them with another glyph.
#include "family/encodings.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace metrix::family {

namespace {

// Holds three LaTeX text encodings as constant tables of 256 glyph names and fits them to the
// glyphs a given font has. A caller picks a table from the list or by name, and encoding_for_font
// compares it with the font's glyph set, recording a rename where the font has the glyph only
// under an alias. That result keeps a pointer to the table and overrides single slots, so
// slot_glyph and encoding_file_text consult the renames first and the table second. File and
// vector names depend on the renames alone, so fonts that need the same changes share one encoding
// file.
constexpr const char *_ = nullptr;  // an empty slot

// A name's position in the list is its character code, and the row comments give the code of each
// row's first slot in octal, so a name added or dropped moves every later glyph to a wrong code.
// The LIGKERN text counts in decimal: the boundary character 23 is octal 027, the compwordmark
// slot, and has to follow that slot if it moves. Glyph names in the LIGKERN lines must be spelled
// as in the table, since renaming matches them by whole word.
const text_encoding t1 = {
    "T1",
    "MetrixT1Encoding",
    "metrix-t1.enc",
    {
        // 000
        "grave",
        "acute",
        "circumflex",
        "tilde",
        "dieresis",
        "hungarumlaut",
        "ring",
        "caron",
        // 010
        "breve",
        "macron",
        "dotaccent",
        "cedilla",
        "ogonek",
        "quotesinglbase",
        "guilsinglleft",
        "guilsinglright",
        // 020
        "quotedblleft",
        "quotedblright",
        "quotedblbase",
        "guillemotleft",
        "guillemotright",
        "endash",
        "emdash",
        "compwordmark",
        // 030
        "perthousandzero",
        "dotlessi",
        "dotlessj",
        "ff",
        "fi",
        "fl",
        "ffi",
        "ffl",
        // 040
        "visualspace",
        "exclam",
        "quotedbl",
        "numbersign",
        "dollar",
        "percent",
        "ampersand",
        "quoteright",
        // 050
        "parenleft",
        "parenright",
        "asterisk",
        "plus",
        "comma",
        "hyphen",
        "period",
        "slash",
        // 060
        "zero",
        "one",
        "two",
        "three",
        "four",
        "five",
        "six",
        "seven",
        // 070
        "eight",
        "nine",
        "colon",
        "semicolon",
        "less",
        "equal",
        "greater",
        "question",
        // 100
        "at",
        "A",
        "B",
        "C",
        "D",
        "E",
        "F",
        "G",
        // 110
        "H",
        "I",
        "J",
        "K",
        "L",
        "M",
        "N",
        "O",
        // 120
        "P",
        "Q",
        "R",
        "S",
        "T",
        "U",
        "V",
        "W",
        // 130
        "X",
        "Y",
        "Z",
        "bracketleft",
        "backslash",
        "bracketright",
        "asciicircum",
        "underscore",
        // 140
        "quoteleft",
        "a",
        "b",
        "c",
        "d",
        "e",
        "f",
        "g",
        // 150
        "h",
        "i",
        "j",
        "k",
        "l",
        "m",
        "n",
        "o",
        // 160
        "p",
        "q",
        "r",
        "s",
        "t",
        "u",
        "v",
        "w",
        // 170: the hyphenation character again at 177
        "x",
        "y",
        "z",
        "braceleft",
        "bar",
        "braceright",
        "asciitilde",
        "hyphen",
        // 200
        "Abreve",
        "Aogonek",
        "Cacute",
        "Ccaron",
        "Dcaron",
        "Ecaron",
        "Eogonek",
        "Gbreve",
        // 210
        "Lacute",
        "Lcaron",
        "Lslash",
        "Nacute",
        "Ncaron",
        "Eng",
        "Ohungarumlaut",
        "Racute",
        // 220
        "Rcaron",
        "Sacute",
        "Scaron",
        "Scedilla",
        "Tcaron",
        "Tcedilla",
        "Uhungarumlaut",
        "Uring",
        // 230
        "Ydieresis",
        "Zacute",
        "Zcaron",
        "Zdotaccent",
        "IJ",
        "Idotaccent",
        "dcroat",
        "section",
        // 240
        "abreve",
        "aogonek",
        "cacute",
        "ccaron",
        "dcaron",
        "ecaron",
        "eogonek",
        "gbreve",
        // 250
        "lacute",
        "lcaron",
        "lslash",
        "nacute",
        "ncaron",
        "eng",
        "ohungarumlaut",
        "racute",
        // 260
        "rcaron",
        "sacute",
        "scaron",
        "scedilla",
        "tcaron",
        "tcedilla",
        "uhungarumlaut",
        "uring",
        // 270
        "ydieresis",
        "zacute",
        "zcaron",
        "zdotaccent",
        "ij",
        "exclamdown",
        "questiondown",
        "sterling",
        // 300
        "Agrave",
        "Aacute",
        "Acircumflex",
        "Atilde",
        "Adieresis",
        "Aring",
        "AE",
        "Ccedilla",
        // 310
        "Egrave",
        "Eacute",
        "Ecircumflex",
        "Edieresis",
        "Igrave",
        "Iacute",
        "Icircumflex",
        "Idieresis",
        // 320
        "Eth",
        "Ntilde",
        "Ograve",
        "Oacute",
        "Ocircumflex",
        "Otilde",
        "Odieresis",
        "OE",
        // 330
        "Oslash",
        "Ugrave",
        "Uacute",
        "Ucircumflex",
        "Udieresis",
        "Yacute",
        "Thorn",
        "SS",
        // 340
        "agrave",
        "aacute",
        "acircumflex",
        "atilde",
        "adieresis",
        "aring",
        "ae",
        "ccedilla",
        // 350
        "egrave",
        "eacute",
        "ecircumflex",
        "edieresis",
        "igrave",
        "iacute",
        "icircumflex",
        "idieresis",
        // 360
        "eth",
        "ntilde",
        "ograve",
        "oacute",
        "ocircumflex",
        "otilde",
        "odieresis",
        "oe",
        // 370
        "oslash",
        "ugrave",
        "uacute",
        "ucircumflex",
        "udieresis",
        "yacute",
        "thorn",
        "germandbls",
    },
    // The boundary character is the compound word mark, as in the EC fonts; kerns against the
    // space glyph mean nothing to TeX, which has no space character.
    "% LIGKERN || = 23 ;\n"
    "% LIGKERN space {} * ; * {} space ;\n"
    "% LIGKERN f f =: ff ; f i =: fi ; f l =: fl ; ff i =: ffi ; ff l =: ffl ;\n"
    "% LIGKERN hyphen hyphen =: endash ; endash hyphen =: emdash ;\n"
    "% LIGKERN quoteleft quoteleft =: quotedblleft ; quoteright quoteright =: quotedblright ;\n"
    "% LIGKERN comma comma =: quotedblbase ;\n"
    "% LIGKERN less less =: guillemotleft ; greater greater =: guillemotright ;\n"
    "% LIGKERN exclam quoteleft =: exclamdown ; question quoteleft =: questiondown ;\n",
};

// Only the first 128 codes are listed; aggregate initialization sets the remaining pointers to
// null, which is how the upper half becomes empty. The ligatures differ from T1 because the slots
// do: there are no guillemots, no less or greater and no quotedblbase here, so the rules that
// would name them are left out.
const text_encoding ot1 = {
    "OT1",
    "MetrixOT1Encoding",
    "metrix-ot1.enc",
    {
        // 000
        "Gamma", "Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon",
        // 010
        "Phi", "Psi", "Omega", "ff", "fi", "fl", "ffi", "ffl",
        // 020
        "dotlessi", "dotlessj", "grave", "acute", "caron", "breve", "macron", "ring",
        // 030
        "cedilla", "germandbls", "ae", "oe", "oslash", "AE", "OE", "Oslash",
        // 040: the stroke that makes the Polish L
        "suppress", "exclam", "quotedblright", "numbersign", "dollar", "percent", "ampersand",
        "quoteright",
        // 050
        "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
        // 060
        "zero", "one", "two", "three", "four", "five", "six", "seven",
        // 070
        "eight", "nine", "colon", "semicolon", "exclamdown", "equal", "questiondown", "question",
        // 100
        "at", "A", "B", "C", "D", "E", "F", "G",
        // 110
        "H", "I", "J", "K", "L", "M", "N", "O",
        // 120
        "P", "Q", "R", "S", "T", "U", "V", "W",
        // 130
        "X", "Y", "Z", "bracketleft", "quotedblleft", "bracketright", "circumflex", "dotaccent",
        // 140
        "quoteleft", "a", "b", "c", "d", "e", "f", "g",
        // 150
        "h", "i", "j", "k", "l", "m", "n", "o",
        // 160
        "p", "q", "r", "s", "t", "u", "v", "w",
        // 170
        "x", "y", "z", "endash", "emdash", "hungarumlaut", "tilde", "dieresis",
        // 200 to 377: empty
    },
    "% LIGKERN space {} * ; * {} space ;\n"
    "% LIGKERN f f =: ff ; f i =: fi ; f l =: fl ; ff i =: ffi ; ff l =: ffl ;\n"
    "% LIGKERN hyphen hyphen =: endash ; endash hyphen =: emdash ;\n"
    "% LIGKERN quoteleft quoteleft =: quotedblleft ; quoteright quoteright =: quotedblright ;\n"
    "% LIGKERN exclam quoteleft =: exclamdown ; question quoteleft =: questiondown ;\n",
};

// Empty slots between glyphs must be written out, because leaving one out would shift every later
// symbol to a lower code. Only the final row can be omitted, since the missing tail of the array
// is null anyway.
const text_encoding ts1 = {
    "TS1",
    "MetrixTS1Encoding",
    "metrix-ts1.enc",
    {
        // 000: accents for capitals
        "capitalgrave", "capitalacute", "capitalcircumflex", "capitaltilde", "capitaldieresis",
        "capitalhungarumlaut", "capitalring", "capitalcaron",
        // 010
        "capitalbreve", "capitalmacron", "capitaldotaccent", "capitalcedilla", "capitalogonek",
        "quotestraightbase", _, _,
        // 020
        _, _, "quotestraightdblbase", _, _, "twelveudash", "threequartersemdash",
        "capitalcompwordmark",
        // 030
        "arrowleft", "arrowright", "tieaccentlowercase", "tieaccentcapital",
        "newtieaccentlowercase", "newtieaccentcapital", _, "ascendercompwordmark",
        // 040
        "blank", _, _, _, "dollar", _, _, "quotesingle",
        // 050
        _, _, "asteriskcentered", _, "comma", "hyphendbl", "period", "fraction",
        // 060
        "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle",
        "fiveoldstyle", "sixoldstyle", "sevenoldstyle",
        // 070
        "eightoldstyle", "nineoldstyle", _, _, "angleleft", "minus", "angleright", _,
        // 100
        _, _, _, _, _, _, _, _,
        // 110
        _, _, _, _, _, "mho", _, "bigcircle",
        // 120
        _, _, _, _, _, _, _, "ohm",
        // 130
        _, _, _, "dblbracketleft", _, "dblbracketright", "arrowup", "arrowdown",
        // 140
        "grave", _, "born", "divorced", "died", _, _, _,
        // 150
        _, _, _, _, "leaf", "married", "musicalnote", _,
        // 160
        _, _, _, _, _, _, _, _,
        // 170
        _, _, _, _, _, _, "tildelow", "dblhyphenchar",
        // 200
        "breve", "caron", "hungarumlaut", "gravedbl", "dagger", "daggerdbl", "dblverticalbar",
        "perthousand",
        // 210
        "bullet", "centigrade", "dollaroldstyle", "centoldstyle", "florin", "colonmonetary", "won",
        "naira",
        // 220
        "guarani", "peso", "lira", "recipe", "interrobang", "interrobangdown", "dong", "trademark",
        // 230
        "pertenthousand", "pilcrow", "baht", "numero", "discount", "estimated", "openbullet",
        "servicemark",
        // 240
        "quillbracketleft", "quillbracketright", "cent", "sterling", "currency", "yen", "brokenbar",
        "section",
        // 250
        "dieresis", "copyright", "ordfeminine", "copyleft", "logicalnot", "circledP", "registered",
        "macron",
        // 260
        "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
        "periodcentered",
        // 270
        "referencemark", "onesuperior", "ordmasculine", "radical", "onequarter", "onehalf",
        "threequarters", "Euro",
        // 300
        _, _, _, _, _, _, _, _,
        // 310
        _, _, _, _, _, _, _, _,
        // 320
        _, _, _, _, _, _, "multiply", _,
        // 330
        _, _, _, _, _, _, _, _,
        // 340
        _, _, _, _, _, _, _, _,
        // 350
        _, _, _, _, _, _, _, _,
        // 360
        _, _, _, _, _, _, "divide", _,
        // 370 to 377: empty
    },
    // Symbols only: no ligatures, and a comment of its own so that the converter's built-in
    // text ligatures stay out.
    "% LIGKERN space {} * ; * {} space ;\n",
};

}  // namespace

// The list is built on the first call and holds pointers to constants that last for the whole
// program, so callers may keep them. Each encoding has one address, which matters because
// font_encoding compares its encoding by pointer and not by name.
const std::vector<const text_encoding *> &text_encodings() {
    static const std::vector<const text_encoding *> all = {&t1, &ot1, &ts1};
    return all;
}

// Only the typed name is put into upper case, so the names in the tables must themselves be upper
// case to be found. Thus "ot1" finds OT1, while an unknown or empty name matches nothing and gives
// nullptr.
const text_encoding *find_text_encoding(std::string_view name) {
    for (const text_encoding *encoding : text_encodings()) {
        std::string_view own = encoding->name;
        // Equal length is checked first because the loop below indexes name by the length of own;
        // a shorter name would otherwise be read past its end.
        if (own.size() != name.size())
            continue;
        bool same = true;
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // beyond ASCII can have.
        for (size_t i = 0; i < own.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(name[i])) == own[i];
        if (same)
            return encoding;
    }
    return nullptr;
}

// The lookup runs one way, from the encoding's name to the names fonts use: "fi" gives f_i and
// uniFB01, but "f_i" gives nothing. The order within a list is a preference, since
// encoding_for_font takes the first alias the font has. A name without an entry yields an empty
// list, so its slot can't be renamed.
std::vector<std::string> glyph_aliases(std::string_view name) {
    // Ligatures named by their parts or by Unicode, and the characters that fonts commonly
    // name only by their code point.
    static const std::map<std::string_view, std::vector<std::string>> aliases = {
        {"ff", {"f_f", "uniFB00"}},
        {"fi", {"f_i", "uniFB01"}},
        {"fl", {"f_l", "uniFB02"}},
        {"ffi", {"f_f_i", "uniFB03"}},
        {"ffl", {"f_f_l", "uniFB04"}},
        {"dotlessj", {"uni0237"}},
        {"visualspace", {"uni2423"}},
        {"Tcedilla", {"uni0162"}},
        {"tcedilla", {"uni0163"}},
        {"dcroat", {"dmacron"}},
        {"Idotaccent", {"Idot", "uni0130"}},
        {"SS", {"uni1E9E", "Germandbls"}},
        {"ohm", {"Omega", "uni2126"}},
        {"mu", {"uni00B5", "mu1"}},
        {"minus", {"uni2212"}},
        {"Euro", {"uni20AC"}},
        {"blank", {"uni2422"}},
        {"numero", {"uni2116"}},
        {"referencemark", {"uni203B"}},
        {"interrobang", {"uni203D"}},
        {"centigrade", {"uni2103"}},
        {"musicalnote", {"uni266A"}},
    };
    auto found = aliases.find(name);
    return found == aliases.end() ? std::vector<std::string>{} : found->second;
}

// An alias is tried only when the font lacks the encoding's own name for the glyph. When the font
// has neither, no rename is recorded and the slot keeps the encoding's name, so it can still be
// seen as missing. The result points to the encoding passed in and must not outlive it.
font_encoding encoding_for_font(const text_encoding &encoding,
                                const std::set<std::string> &glyphs) {
    font_encoding result;
    result.encoding = &encoding;
    std::string renames;
    for (int code = 0; code < 256; ++code) {
        const char *glyph = encoding.glyphs[code];
        // The null test has to come first, because looking up an empty slot would build a
        // std::string from a null pointer.
        if (glyph == nullptr || glyphs.contains(glyph))
            continue;
        for (const std::string &alias : glyph_aliases(glyph)) {
            // The first alias found wins. A font with both f_i and uniFB01 but no fi gets f_i at
            // T1 code 28, and the break keeps a second alias from overwriting it or entering the
            // list of renames twice.
            if (glyphs.contains(alias)) {
                result.renamed[code] = alias;
                // Codes are visited in ascending order, so equal renames always give the same
                // string, for instance "28=f_i;29=f_l;". The code is part of it, so the same alias
                // at another slot gives a different string and normally a different hash.
                renames += std::to_string(code) + "=" + alias + ";";
                break;
            }
        }
    }
    // A font that needs no renames keeps the plain names, so all such fonts use the one unsuffixed
    // file for the encoding.
    result.file_name = encoding.file_name;
    result.vector_name = encoding.vector_name;
    if (renames.empty())
        return result;
    // FNV-1a of the renames: the same renames give the same names in every run.
    uint32_t hash = 2166136261u;
    // The unsigned type makes the multiplication wrap modulo 2^32, as the hash requires, and
    // unsigned char keeps bytes above 127 from being sign-extended. Changing the constants or the
    // form of the renames string changes the generated names.
    for (unsigned char c : renames)
        hash = (hash ^ c) * 16777619u;
    // Eight hexadecimal digits and the terminator take 9 of the 16 bytes. Zero padding keeps the
    // suffix the same length for small hashes.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", hash);
    // Puts the suffix before the extension by counting back four characters, so every file name in
    // the tables must end in ".enc". For "metrix-t1.enc", 13 characters long, the insertion point
    // is 9, which gives "metrix-t1-" followed by the digits and ".enc".
    result.file_name.insert(result.file_name.size() - 4, std::string("-") + suffix);
    // The vector name gets the same digits, so two variants of one encoding differ in the name
    // they define as well as in their files.
    result.vector_name += suffix;
    return result;
}

// The code must lie in 0 to 255, as the table is indexed without a check. For a renamed slot the
// pointer refers to a string inside the font_encoding, so it is valid only while that object lives
// and keeps the entry; other slots point to constant text.
const char *slot_glyph(const font_encoding &encoding, int code) {
    auto renamed = encoding.renamed.find(code);
    return renamed != encoding.renamed.end() ? renamed->second.c_str()
                                             : encoding.encoding->glyphs[code];
}

namespace {

// The LIGKERN comments with each renamed glyph's word replaced by the font's name.
std::string renamed_ligkern(const font_encoding &encoding) {
    // Turns the renames from code to alias into glyph name to alias, because LIGKERN comments
    // refer to glyphs by name. A glyph that sits in two slots causes no conflict: its alias
    // depends only on its name and the font, so both slots give the same pair.
    std::map<std::string, std::string> names;
    for (const auto &[code, alias] : encoding.renamed)
        names[encoding.encoding->glyphs[code]] = alias;
    std::string text, word;
    for (const char *c = encoding.encoding->ligkern;; ++c) {
        // Collects a word up to a space, a line break or the end, and copies the separators as
        // they are, so the lines keep their layout. Punctuation must stand apart by spaces in the
        // tables, because "fi;" would be one word and would not be renamed.
        if (*c != '\0' && *c != ' ' && *c != '\n') {
            word += *c;
            continue;
        }
        // Whole words are compared, so renaming ff leaves ffi alone. With fi renamed to f_i, "f i
        // =: fi ;" becomes "f i =: f_i ;", the letters f and i staying as they were.
        auto renamed = names.find(word);
        text += renamed != names.end() ? renamed->second : word;
        word.clear();
        // The end is tested only after the pending word has been added, so text that stops without
        // a separator doesn't lose its last word.
        if (*c == '\0')
            return text;
        text += *c;
    }
}

}  // namespace

// Writes a title comment, the LIGKERN comments and then the PostScript array. A PostScript comment
// runs to the end of its line, so the ligkern text has to end with a line break; without one the
// vector's name and opening bracket would become part of the comment.
std::string encoding_file_text(const font_encoding &encoding) {
    std::string text =
        std::string("% ") + encoding.encoding->name + " for TeX, written by metrix-family.\n";
    text += renamed_ligkern(encoding);
    text += "/" + encoding.vector_name + " [";
    for (int code = 0; code < 256; ++code) {
        // Starts a new line at every eighth code, matching the octal rows of the tables; code 0
        // breaks the line after the opening bracket.
        text += code % 8 == 0 ? "\n" : " ";
        const char *glyph = slot_glyph(encoding, code);
        // Every code gets an entry, empty ones as /.notdef, because the array has no explicit
        // codes and a skipped slot would shift all glyphs after it.
        text += std::string("/") + (glyph != nullptr ? glyph : ".notdef");
    }
    return text + "\n] def\n";
}

}  // namespace metrix::family
