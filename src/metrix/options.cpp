// Option parsing and the texts of --help and --version.
#include "metrix/options.h"

#include <cctype>
#include <optional>
#include <vector>

#include "metrix/feature_options.h"
#include "metrix/font_file.h"
#include "metrix/model.h"
#include "metrix/numbers.h"
#include "metrix/output_files.h"
#include "metrix/vf.h"
#include "trove/trove.h"

namespace metrix {

namespace {

// Turns the command line into the settings in the global options and opens the run's main files.
// parse_args is the entry: it settles the input name, lets parse_options walk the option words,
// then opens the input and the TFM output. Each letter that takes an argument goes through
// apply_option, which stores the value, opens a VPL file at once, or passes feature and language
// arguments on. Errors whose text begins with "!" end the program inside conv_error, so the code
// after such a call relies on the check having held.
constexpr const char *usage_lines[] = {
    "Usage: metrix FILE[.afm] [OPTION]... [FILE[.tfm]]",
    "  Convert an Adobe font metric file to TeX font metric format.",
    "   or: metrix FILE.vpl [OUT]     compile a VPL file into OUT.vf and OUT.tfm",
    "   or: metrix FILE.pl [OUT]      compile a PL file into OUT.tfm",
    "   or: metrix --show FILE.tfm|FILE.vf  print a TFM or VF file as its PL or VPL",
    "",
    "-a                  install the fonts into the texmf tree of TEXMFHOME",
    "-c REAL             use REAL for height of small caps made with -V [0.8]",
    "-e REAL             widen (extend) characters by a factor of REAL",
    "-f TAGS             turn on the OpenType features TAGS (smcp,onum; -liga, -kern off)",
    "-F                  with -v or -V, write the VF file and its TFM file too",
    "-l SCRIPT[.LANG]    choose the features' script and language system [latn, else DFLT]",
    "-O                  use octal for all character codes in the vpl file",
    "-p ENCFILE          read/download ENCFILE for the PostScript encoding",
    "-s REAL             oblique (slant) characters by REAL, generally <<1",
    "-t ENCFILE          read ENCFILE for the encoding of the vpl file",
    "-T ENCFILE          equivalent to -p ENCFILE -t ENCFILE",
    "-u                  output only characters from encodings, nothing extra",
    "-v FILE[.vpl]       make a VPL file for conversion to VF",
    "-V SCFILE[.vpl]     like -v, but synthesize smallcaps as lowercase",
    "--proof OUT.pdf TFMNAME...",
    "                    write a PDF proof of the TeX fonts TFMNAME and exit",
    "--info FONT         show a font file's names, scripts and features, and exit.",
    "--help              print this message and exit.",
    "--version           print version number and exit.",
    "",
    // The address is ours to choose; the sentence around it is fixed.
    "Email bug reports to metrix-bugs@lists.example.org.",
};

// Parses a REAL argument into `value`; an argument of blanks only leaves it unchanged.
bool parse_real_option(const std::string &text, float &value) {
    // Blanks must be caught before parse_real, which would report them as no number. Only -c can
    // profit from this, since factor_text refuses blank arguments of -e and -s first.
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return true;
    std::optional<float> parsed = parse_real(text);
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Counts the digits from position at; a position at the end of the text gives 0, so callers may
// step past a point or exponent mark without a bounds check.
size_t digits_at(std::string_view text, size_t at) {
    size_t start = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at - start;
}

// Whether the text is one decimal number as PostScript reads it ("-.1", "2.", "1.5e-2"), so
// that the font-map line hands the printer the very factor the metrics were made with.
bool is_postscript_decimal(std::string_view text) {
    // The condition covers both tests before the question mark: an empty or unsigned text starts
    // at 0, a signed one at 1.
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    size_t whole = digits_at(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits_at(text, at + 1);
        at += 1 + fraction;
    }
    // Digits on one side of the point are enough, so "2." and "-.1" pass while "." and "-" fail.
    if (whole + fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t sign = at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-');
        size_t exponent = digits_at(text, at + 1 + sign);
        // Stricter than parse_real, which reads "1e" as 1 and drops the rest; here a mark without
        // exponent digits fails the whole text.
        if (exponent == 0)
            return false;
        at += 1 + sign + exponent;
    }
    // Nothing may be left over. For "1.5e-2" the position goes from 1 after the whole part to 3
    // after the fraction and 6 after the exponent, the length of the text; "1.5x" stops at 3 of 4.
    return at == text.size();
}

// The -e or -s argument as the map line shows it: the number without surrounding blanks;
// none when it is no whole number (the text would not reproduce the metrics at print time).
std::optional<std::string> factor_text(const std::string &argument) {
    size_t start = argument.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return {};
    size_t end = argument.find_last_not_of(" \t\n\v\f\r");
    std::string text = argument.substr(start, end + 1 - start);
    if (!is_postscript_decimal(text))
        return {};
    return text;
}

// The stream and the final name are stored together, because parse_args later derives the virtual
// font outputs from vpl_name.
void open_vpl(const std::string &argument) {
    std::string name = argument;
    if (!has_suffix(name))
        name += ".vpl";
    options.vpl_file = open_output(name, output_kind::vpl);
    options.vpl_name = name;
}

// The option word's letter: "-/x" stands for "-X".
char option_letter(const char *word) {
    // Subtracting 32 makes an ASCII small letter a capital: "-/t" gives 116 - 32 = 84, the letter
    // T.
    if (word[1] == '/')
        return static_cast<char>(word[2] - 32);
    return word[1];
}

bool takes_argument(char letter) {
    // Case matters here: t and T both take an argument, while f does and F does not. A letter
    // added to this list also needs its case in apply_option.
    return std::string_view("pPtTescvVfl").find(letter) != std::string_view::npos;
}

void apply_option(char letter, const std::string &arg) {
    switch (letter) {
        case 'p':
        case 'P':
            options.ps_encoding_file = arg;
            break;
        case 't':
            options.out_encoding_file = arg;
            break;
        case 'T':
            options.ps_encoding_file = options.out_encoding_file = arg;
            break;
        case 'e':
            // The text is kept beside the float so that the map line can repeat the number as
            // typed.
            options.efactor_text = factor_text(arg);
            // The text is tested first, so a blank argument fails here. A number such as 1e99
            // passes that test but does not fit a float, and parse_real_option then refuses it.
            if (!options.efactor_text || !parse_real_option(arg, options.efactor) ||
                options.efactor < 0.01f) {
                conv_error("! Bad extension factor");
            }
            break;
        case 's':
            options.slant_text = factor_text(arg);
            // The slant has no lower bound: zero and negative values are accepted.
            if (!options.slant_text || !parse_real_option(arg, options.slant))
                conv_error("! Bad slant parameter");
            break;
        case 'c':
            // A blank argument keeps the scale set so far, which must still pass the lower bound.
            if (!parse_real_option(arg, options.smallcaps_scale) ||
                options.smallcaps_scale < 0.01f) {
                conv_error("! Bad small caps height");
            }
            break;
        case 'v':
            options.vpl_level += 1;
            open_vpl(arg);
            break;
        case 'V':
            options.vpl_level += 2;
            open_vpl(arg);
            break;
        case 'f':
            apply_feature_option(arg);
            break;
        case 'l':
            apply_language_option(arg);
            break;
    }
}

// Rebuilds the command line word by word; parse_args starts the text with the program and the
// input name.
void append_title(const char *word) {
    options.title_text += ' ';
    options.title_text += word;
}

// Handles the options from argv[first]; returns the index of the first word after them.
int parse_options(int argc, char **argv, int first) {
    int i = first;
    // Stops at the first word without a leading dash, so options must come before the output name;
    // later ones count as surplus operands in parse_args.
    while (i < argc && argv[i][0] == '-') {
        const char *word = argv[i++];
        append_title(word);
        char letter = option_letter(word);
        const bool install = letter == 'a' || letter == 'A';  // "-/a" reads as "-A"
        if (!takes_argument(letter) && letter != 'O' && letter != 'u' && letter != 'F' &&
            !install) {
            // An unknown option as the last word has no argument to show: it shows as empty.
            const char *next = i < argc ? argv[i] : "";
            std::fprintf(stderr, "Unknown option %s %s will be ignored.\n", word, next);
            // The word after an unknown option is skipped as its supposed argument, even if it
            // begins with a dash.
            if (i < argc)
                append_title(argv[i++]);
            continue;
        }
        if (letter == 'O')
            options.octal_codes = true;
        if (letter == 'u')
            options.only_encoded = true;
        if (letter == 'F')
            options.virtual_font_files = true;
        if (install)
            options.install = true;
        if (!takes_argument(letter))
            continue;
        if (i == argc) {
            write_usage(stderr);
            std::exit(1);
        }
        append_title(argv[i]);
        // The argument is taken whatever it looks like, which lets "-s -0.2" give a negative
        // slant.
        apply_option(letter, argv[i++]);
    }
    return i;
}

std::FILE *open_afm() {
    trv_file_format format =
        options.font_file_input ? font_file_format(options.afm_name) : TRV_FMT_AFM;
    std::FILE *afm = trv_open_file(options.afm_name.c_str(), format);
    // The VPL outputs are already open, so this refuses an input that one of them would replace,
    // and records the input for the outputs opened later.
    check_not_output(afm);
    return afm;
}

void open_tfm(std::string name) {
    // The old suffix goes first, so that a name given with or without .tfm ends in a single one.
    if (has_suffix(name))
        name.erase(name.rfind('.'));
    name += ".tfm";
    options.output_base = output_base_of(name);
    options.tfm_name = name;
    // An installed TFM goes into the tree, where it can be opened once the font's name is read.
    if (!options.install)
        options.tfm_file = open_output(name, output_kind::tfm);
}

}  // namespace

void write_usage(std::FILE *stream) {
    for (const char *line : usage_lines)
        std::fprintf(stream, "%s\n", line);
}

void write_version(std::FILE *stream) {
    std::fputs("metrix(t) (lumen(t) 5.90a) 8.1\n", stream);
    std::fputs("trove version \n", stream);
    std::fputs(
        "This is free software: you may copy and change it under the terms that come\n"
        "with it. There is NO WARRANTY, to the extent permitted by law.\n",
        stream);
}

std::FILE *parse_args(int argc, char **argv) {
    options.tfm_file = nullptr;
    // Needs at least two words in argv: the input name is read without a check of argc.
    options.title_text = std::string(argv[0]) + " " + argv[1];
    options.afm_name = argv[1];
    if (!has_suffix(options.afm_name))
        options.afm_name += ".afm";
    // Tested after the suffix is completed, since a name given without one means an AFM file.
    if (is_font_file_name(options.afm_name)) {
        options.font_file_input = true;
        options.font_file = output_base_of(options.afm_name);
    }
    int rest = parse_options(argc, argv, 2);
    check_feature_options();
    // Can be judged only after the whole walk, as -F may stand before or after -v.
    if (options.virtual_font_files && options.vpl_level == 0)
        conv_error("! option -F needs -v or -V: give the virtual font a name with one of them");
    // The input is opened before the TFM output so that open_output can refuse a TFM name that
    // reaches it.
    std::FILE *afm = open_afm();
    if (argc - rest > 1)
        conv_error("! need at most two non-option arguments");
    open_tfm(argc - rest == 1 ? std::string(argv[rest]) : default_tfm_name(options.afm_name));
    if (options.virtual_font_files)
        open_virtual_font_outputs(options.vpl_name);
    return afm;
}

}  // namespace metrix
