// The metrix-family command.
#include "family/command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>

#include "family/stage.h"
#include "family/tree_install.h"
#include "metrix/font_file.h"
#include "metrix/install.h"
#include "metrix/messages.h"
#include "trove/trove.h"

namespace metrix::family {

namespace {

namespace fs = std::filesystem;

// One entry is one line of output, and write_family_usage() adds the line ends. An option added
// here has to be taken by take_flag(), or by take_option() together with value_options.
constexpr const char *usage_lines[] = {
    "Usage: metrix-family [OPTION]... FAMILY FONTFILE...",
    "       metrix-family --uninstall FAMILY",
    "  Install the AFM or font files of one font family as the NFSS family FAMILY:",
    "  metrics and virtual fonts, .fd files, FAMILY.sty and map lines in TEXMFHOME.",
    "",
    "-a                  install into the texmf tree of TEXMFHOME (the default)",
    "--dry-run           print what goes where, and write nothing",
    "--encodings LIST    the encodings, of T1, OT1, TS1 [T1,TS1 as the fonts cover them]",
    "--fake-sc           synthesise small capitals for fonts without smcp",
    "--figures STYLE     lining or oldstyle: the default figures [the fonts' own]",
    "--mono              the family is \\ttdefault",
    "--rename SUFFIX     fonts whose licence reserves their names become PSNAME-SUFFIX",
    "--sans              the family is \\sfdefault",
    "--series FONT=SERIES",
    "                    the NFSS series of FONT (its file or PostScript name)",
    "--uninstall FAMILY  remove what the install of FAMILY wrote",
    "--help              print this message and exit.",
    "--version           print version number and exit.",
    "",
    "Email bug reports to metrix-bugs@lists.example.org.",
};

// For mistakes in the form of the call, which get the hint at --help. It never returns, so
// parse_family_args() can go on to the next argument without a further test.
[[noreturn]] void usage_error(const std::string &message) {
    std::fprintf(stderr, "metrix-family: %s\n", message.c_str());
    std::fputs("Try `metrix-family --help' for more information.\n", stderr);
    std::exit(1);
}

// The cast is needed because isalnum() is undefined for negative values, and the test against 127
// refuses letters that a locale adds beyond ASCII. "metrix8" passes; "metrix-8" and an empty name
// don't. The suffix of --rename is held to the same rule.
bool is_family_name(const std::string &name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127)
            return false;
    }
    return true;
}

void check_family_name(const std::string &name) {
    if (!is_family_name(name))
        conv_error("! FAMILY " + name +
                   " can't be an NFSS family name and a file name: use ASCII letters and digits");
}

// Splits at the commas and keeps the order in which the encodings are given, so "TS1,T1,TS1" gives
// TS1 and T1.
std::vector<const text_encoding *> encoding_list(const std::string &list) {
    std::vector<const text_encoding *> encodings;
    std::istringstream words(list);
    for (std::string name; std::getline(words, name, ',');) {
        // The code below counts on conv_error() not returning, or a null pointer would get into
        // the list.
        const text_encoding *encoding = find_text_encoding(name);
        if (encoding == nullptr)
            conv_error("! --encodings " + list + ": " + name +
                       " is none of the encodings T1, OT1, TS1");
        // Repeats are found by comparing pointers, not names.
        if (std::find(encodings.begin(), encodings.end(), encoding) == encodings.end())
            encodings.push_back(encoding);
    }
    if (encodings.empty())
        conv_error("! --encodings names no encoding");
    return encodings;
}

void set_series(command_line &line, const std::string &setting) {
    // The last "=" parts the two, so the name of a font may hold one itself: "a=b=sb" sets the
    // series "sb" for "a=b". A setting that starts with its only "=" names no font and is refused.
    size_t equals = setting.rfind('=');
    if (equals == std::string::npos || equals == 0)
        conv_error("! --series " + setting + ": give it as FONT=SERIES");
    // A later setting for the same font replaces the earlier one.
    line.series[setting.substr(0, equals)] = setting.substr(equals + 1);
}

// Has to name the same options as take_option(). One missing here is refused as unknown; one
// missing there would lose its value without a word.
constexpr const char *value_options[] = {"--encodings", "--figures", "--rename", "--series",
                                         "--uninstall"};

// The whole argument is compared, so the value must be an argument of its own: "--figures=lining"
// is not recognised.
bool takes_value(const std::string &option) {
    return std::find(std::begin(value_options), std::end(value_options), option) !=
           std::end(value_options);
}

// An option that takes a value, with it.
void take_option(command_line &line, const std::string &option, const std::string &value) {
    if (option == "--encodings")
        line.request.encodings = encoding_list(value);
    else if (option == "--figures") {
        // Checked here, while the message can still name the option as it was given.
        if (value != "lining" && value != "oldstyle")
            conv_error("! --figures " + value + ": give lining or oldstyle");
        line.request.figures = value;
    } else if (option == "--series")
        set_series(line, value);
    else if (option == "--uninstall")
        line.uninstall = value;
    else if (option == "--rename") {
        // The suffix becomes part of a font name, PSNAME-SUFFIX, so it keeps to the characters of
        // a family name.
        if (!is_family_name(value))
            conv_error("! --rename " + value + ": the suffix takes ASCII letters and digits");
        line.request.rename = value;
    }
}

// False means only that the option is no flag; parse_family_args() then tries it as one with a
// value. "-a" is accepted and changes nothing, being the default. --sans and --mono set the same
// field, so the later of them wins.
bool take_flag(command_line &line, const std::string &option) {
    if (option == "--dry-run")
        line.dry_run = true;
    else if (option == "--fake-sc")
        line.fake_small_caps = true;
    else if (option == "--sans")
        line.request.role = "sf";
    else if (option == "--mono")
        line.request.role = "tt";
    else if (option != "-a")
        return false;
    return true;
}

// Runs over all arguments before any is parsed, so --help is answered even behind a wrong option
// or in the place of another option's value.
void answer_simple_calls(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            write_family_usage(stdout);
            std::exit(0);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("metrix-family (metrix 8.1)\n", stdout);
            std::exit(0);
        }
    }
}

std::string read_bytes(const std::string &file) {
    std::optional<std::string> bytes = read_whole(file);
    // read_whole() gives no reason, so the message takes the text for a missing file.
    if (!bytes)  // gone since it was found
        conv_error("! can't read " + file + ": " + std::strerror(ENOENT));
    return *bytes;
}

// A FONTFILE names a file, or a font found along the converter's search paths.
std::string found_font(const std::string &name) {
    std::error_code error;
    // A file on disk goes before a font of the same name on the search paths. With the error code
    // a failed look at the disk does not throw; it counts as no file, and the search follows.
    if (fs::is_regular_file(name, error))
        return fs::absolute(name).lexically_normal().generic_string();
    // A name that does not look like a font file is searched for as an AFM file.
    trv_file_format format = is_font_file_name(name) ? font_file_format(name) : TRV_FMT_AFM;
    char *found = trv_find_file(name.c_str(), format, 1);
    if (found == nullptr)
        conv_error("! font " + name + " not found, as a file nor along the " +
                   trv_format_type_name(format) + " path");
    // The path is made absolute, so it no longer depends on the current directory. The normal form
    // is worked out from the text alone: "a/../b" becomes "b", and symbolic links are not
    // followed.
    std::string path = fs::absolute(found).lexically_normal().generic_string();
    std::free(found);
    return path;
}

void check_one_family(const std::vector<font_facts> &fonts) {
    for (size_t i = 1; i < fonts.size(); ++i) {
        // Each font is compared with all before it, so the message names the two files in the
        // order they were given.
        for (size_t j = 0; j < i; ++j) {
            if (fonts[i].ps_name == fonts[j].ps_name)
                conv_error("! " + fonts[j].file + " and " + fonts[i].file + " are the same font, " +
                           fonts[i].ps_name);
        }
        // Comparing with the first font is enough to show that all share one family. The same font
        // given twice is reported by the loop above, before this test.
        if (fonts[i].family_name != fonts[0].family_name)
            conv_error("! " + fonts[0].file + " is of the family " + fonts[0].family_name + ", " +
                       fonts[i].file + " of the family " + fonts[i].family_name +
                       ": give the fonts of one family");
    }
}

// At least one blank always follows, so a text as wide as its column or wider does not run into
// the next: width 7 gives "b" six blanks and a name of nine letters one.
std::string padded(const std::string &text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string figures_report(const family_plan &plan) {
    // An empty default means that the plan has no choice between lining and old-style figures, so
    // there are no two families to name.
    if (plan.default_figures.empty())
        return "figures: one style, as the fonts have them\n";
    return "figures: " + nfss_family(plan, "LF") + " (lining) and " + nfss_family(plan, "OsF") +
           " (old-style); the package takes " + nfss_family(plan, plan.default_figures) + "\n";
}

// The empty slots of each encoding, one line for the fonts that lack the same glyphs.
std::string missing_report(const family_plan &plan) {
    std::string text;
    for (const text_encoding *encoding : plan.encodings) {
        // Each group pairs a list of missing glyphs with the names of the fonts that lack just
        // those. A plain list, searched from the front, keeps the groups in the order of the
        // fonts.
        std::vector<std::pair<std::vector<std::string>, std::string>> groups;
        for (const placed_font &font : plan.fonts) {
            std::vector<std::string> missing = missing_glyphs(font.facts, *encoding);
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto &g) { return g.first == missing; });
            if (group == groups.end())
                groups.push_back({missing, font.facts.ps_name});
            else
                group->second += ", " + font.facts.ps_name;
        }
        for (const auto &[missing, fonts] : groups) {
            // The group of fonts that lack nothing needs no line.
            if (missing.empty())
                continue;
            text += std::string(encoding->name) + " slots left empty in " + fonts + " (" +
                    std::to_string(missing.size()) + "):";
            for (const std::string &glyph : missing)
                text += " " + glyph;
            text += "\n";
        }
    }
    std::string shapes;
    // The four places of a usual text family: medium and bold, upright and italic. A font has to
    // match exactly, so one placed as "bx/n" does not fill "b/n". A gap is only reported and does
    // not stop the install.
    for (const char *place : {"m/n", "m/it", "b/n", "b/it"}) {
        bool found = std::any_of(plan.fonts.begin(), plan.fonts.end(), [&](const placed_font &f) {
            return f.series + "/" + f.shape == place;
        });
        if (!found)
            shapes += std::string(" ") + place;
    }
    if (!shapes.empty())
        text += "no font for the series/shapes:" + shapes + "\n";
    return text;
}

// For a converter without -f: the fonts as they are, without their features.
void drop_features(std::vector<font_facts> &fonts) {
    for (font_facts &font : fonts) {
        // A font without such features loses nothing, so it gets no warning.
        if (font.has_smcp || font.has_onum || font.has_lnum) {
            std::fprintf(stderr,
                         "%s: this metrix takes no OpenType features (-f): the font's small "
                         "capitals and other figures are left out\n",
                         font.ps_name.c_str());
            // Cleared before place_fonts() sees the facts, so the plan is not built on features
            // this converter can't deliver.
            font.has_smcp = font.has_onum = font.has_lnum = false;
        }
    }
}

}  // namespace

// The stream is the caller's choice; --help sends the text to standard output.
void write_family_usage(std::FILE *stream) {
    for (const char *line : usage_lines)
        std::fprintf(stream, "%s\n", line);
}

command_line parse_family_args(int argc, char **argv) {
    answer_simple_calls(argc, argv);
    command_line line;
    int i = 1;
    // The options end at the first argument without a leading "-", which is FAMILY. Whatever
    // follows it is taken as a font, even if it starts with "-".
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string option = argv[i];
        // Flags are tried first, as they use up one argument only.
        if (take_flag(line, option))
            continue;
        if (!takes_value(option))
            usage_error("unknown option " + option);
        // Without this test the step to the value below would reach the null pointer that ends
        // argv.
        if (i + 1 == argc)
            usage_error("option " + option + " needs a value");
        // The next argument is taken as the value whatever it looks like, a leading "-" included.
        take_option(line, option, argv[++i]);
    }
    // An uninstall needs only the family's name, so the call returns before the test for fonts,
    // and the fields of an install are left unchecked.
    if (!line.uninstall.empty()) {
        check_family_name(line.uninstall);
        if (i != argc)
            usage_error("--uninstall takes no fonts");
        return line;
    }
    // Two arguments are the least: FAMILY and one font.
    if (argc - i < 2)
        usage_error("give the FAMILY name and the font files");
    // The step past FAMILY leaves `i` at the first font, where the list below starts.
    line.request.family = argv[i++];
    check_family_name(line.request.family);
    line.fonts.assign(argv + i, argv + argc);
    return line;
}

// The facts keep the order of the arguments. The first font that can't be found or read ends the
// run, so a family is never planned from a part of its fonts.
std::vector<font_facts> read_family_fonts(const std::vector<std::string> &fonts) {
    std::vector<font_facts> facts;
    for (const std::string &name : fonts) {
        std::string file = found_font(name);
        std::string error;
        std::optional<font_facts> read = read_font_facts(file, read_bytes(file), error);
        if (!read)
            conv_error(error);
        facts.push_back(std::move(*read));
    }
    // Done once all fonts are read, since it compares them with one another.
    check_one_family(facts);
    return facts;
}

// Only builds the text, so a dry run and a real install show the same report.
std::string plan_report(const family_plan &plan) {
    std::string text = "family " + plan.request.family + ", encodings";
    for (const text_encoding *encoding : plan.encodings)
        text += std::string(" ") + encoding->name;
    text += "\n" + figures_report(plan);
    // The widths must match those of the rows below, or the headings no longer stand over their
    // columns.
    text += padded("FONT", 28) + padded("SERIES", 7) + padded("SHAPE", 6) + "SMALL CAPS\n";
    for (const placed_font &font : plan.fonts) {
        text += padded(font.facts.ps_name, 28) + padded(font.series, 7) + padded(font.shape, 6) +
                (font.small_caps.empty()
                     ? "none"
                     : font.small_caps + " (" + small_caps_shape(font.shape) + ")") +
                "\n";
    }
    text += missing_report(plan);
    for (const placed_font &font : plan.fonts) {
        if (!font.facts.reserved_names)
            continue;
        // Names the font as it will be installed: with --rename Foo, "Metrix-Bold" is shown as
        // "Metrix-Bold-Foo".
        const std::string &name = font.facts.ps_name;
        text += name + ": its licence reserves the font's names (the OFL's Reserved Font Name); " +
                (plan.request.rename.empty()
                     ? "--rename SUFFIX installs it under " + name + "-SUFFIX\n"
                     : "installed as " + name + "-" + plan.request.rename + "\n");
    }
    return text;
}

int family_main(int argc, char **argv) {
    // operator new calls its handler again and again until memory is found, so a handler that
    // frees none must not return; conv_error() ends the run instead.
    std::set_new_handler([] { conv_error("! out of memory"); });
    // Comes before the fonts are looked for, since found_font() searches through libtrove.
    trv_initialize(argv[0], "metrix");
    command_line line = parse_family_args(argc, argv);
    // An uninstall is over here: no font is read and no plan made.
    if (!line.uninstall.empty()) {
        uninstall_family(line.uninstall);
        return 0;
    }
    std::vector<font_facts> fonts = read_family_fonts(line.fonts);
    // Has to stand before place_fonts(), which takes the facts over; `fonts` is not to be used
    // after that.
    if (!converter_reads_features())
        drop_features(fonts);
    std::vector<placed_font> placed =
        place_fonts(std::move(fonts), line.series, line.fake_small_caps);
    family_plan plan = make_plan(line.request, std::move(placed));
    // The plan is printed before anything is installed, and a dry run ends right after it.
    std::fputs(plan_report(plan).c_str(), stdout);
    if (line.dry_run)
        return 0;
    install_tree();  // settled before the conversions set TEXMFHOME for their children
    // The conversions are an argument, so they are finished before install_family() starts.
    install_family(plan, run_conversions(plan));
    // Standard output may be buffered while the hint below goes to standard error; flushing first
    // keeps the report ahead of the hint on a terminal or in a shared log.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "Load the family with \\usepackage{%s}: the package makes pdfTeX and dvipdfmx "
                 "read metrix.map; dvips needs \"p +metrix.map\" in its config.ps.\n",
                 plan.request.family.c_str());
    return 0;
}

}  // namespace metrix::family
