// The conversion driver.
#include "metrix/driver.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "metrix/afm.h"
#include "metrix/font_file.h"
#include "metrix/font_info.h"
#include "metrix/font_program.h"
#include "metrix/install.h"
#include "metrix/installed_names.h"
#include "metrix/kerned_glyphs.h"
#include "metrix/map_names.h"
#include "metrix/model.h"
#include "metrix/options.h"
#include "metrix/output_files.h"
#include "metrix/property_files.h"
#include "metrix/substitution.h"
#include "metrix/vf.h"
#include "platform/signal_cleanup.h"
#include "proof/proof.h"
#include "trove/trove.h"

namespace metrix {

namespace {

// metrix --info FONT
int run_info(int argc, char **argv) {
    // The count includes the program name and the option itself, so exactly one font makes 3; two
    // fonts make 4 and are refused.
    if (argc != 3) {
        std::fputs("metrix: --info needs one font file, as in metrix --info FONT.otf.\n", stderr);
        std::fputs("Try `metrix --help' for more information.\n", stderr);
        return 1;
    }
    return show_font_info(argv[2]);
}

// Answers a lone --help or --version, and refuses a command without arguments.
void answer_simple_calls(int argc, char **argv) {
    if (argc == 1) {
        std::fputs("metrix: Need at least one file argument.\n", stderr);
        std::fputs("Try `metrix --help' for more information.\n", stderr);
        std::exit(1);
    }
    // Tested ahead of the argument count below, because this option takes a font after it.
    // run_info's result becomes the exit status, so control does not come back here.
    if (std::strcmp(argv[1], "--info") == 0)
        std::exit(run_info(argc, argv));
    // With more than one argument, --help and --version are not answered here, and the call goes
    // on to metrix_main's later tests.
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--help") == 0) {
        write_usage(stdout);
        std::exit(0);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        write_version(stdout);
        std::exit(0);
    }
}

// Needs the characters read and next_code filled with -1, since assign_codes builds its chains of
// codes from both.
void write_virtual_font() {
    assign_codes();
    if (options.vpl_level > 1)
        make_smallcaps();
    write_vpl_and_vf();
    check_output(options.vpl_file);
}

// metrix --proof OUT.pdf TFMNAME...
int run_proof(int argc, char **argv) {
    if (argc < 4) {
        std::fputs("metrix: --proof needs the PDF file to write and at least one TFM name.\n",
                   stderr);
        std::fputs("Try `metrix --help' for more information.\n", stderr);
        return 1;
    }
    return write_proof(argv[2], std::vector<std::string>(argv + 3, argv + argc));
}

}  // namespace

// operator new calls its handler again and again until memory is found, so this must not return
// without having freed some.
void report_out_of_memory() {
    conv_error("! out of memory");
}

// Tries the glyph named "space", then whatever stands at raw code 32, then a default. Widths from
// read_afm have been through transform already, so only the default is transformed here: an
// efactor of 0.5 makes it 250.
void settle_font_space() {
    if (adobe_char *space = lookup_char("space")) {
        font_space = space->width;
    } else if (adobe_by_code[32] != nullptr) {
        font_space = adobe_by_code[32]->width;
    } else {
        font_space = transform(500, 0);
    }
}

std::string map_line() {
    std::string line = options.output_base + " " + font_name;
    std::optional<map_encoding> encoding = map_line_encoding();
    if (options.slant_text || options.efactor_text || encoding) {
        line += " \"";
        if (options.slant_text)
            line += " " + *options.slant_text + " SlantFont";
        if (options.efactor_text)
            line += " " + *options.efactor_text + " ExtendFont";
        if (encoding)
            line += " " + encoding->vector_name + " ReEncodeFont";
        line += " \"";
        if (encoding)
            line += " <" + encoding_in_map(encoding->file);
    }
    if (options.font_file)
        line += " <" + *options.font_file;
    return line + "\n";
}

void convert(std::FILE *afm) {
    if (options.font_file_input) {
        read_font_file(afm, options.afm_name, kerned_glyphs);
    } else {
        // read_afm closes the stream when it is done, so nothing after this may read from it.
        read_afm(afm);
    }
    check_map_names();
    if (options.install)
        open_installed_tfm();
    settle_font_space();
    read_encodings();
    write_substituted_encoding();
    build_tfm();
    write_tfm();
    check_output(options.tfm_file);
    // Comes before the map line is printed, because map_line names options.font_file, which is
    // replaced here.
    if (options.install)
        options.font_file = install_sources();
    else if (has_font_program())
        open_font_program_beside_tfm();
    std::fputs(map_line().c_str(), stdout);
    if (options.vpl_level != 0)
        write_virtual_font();
    finish_font_program();
    if (options.install)
        install_map_lines({map_line()});
}

int metrix_main(int argc, char **argv) {
    std::set_new_handler(report_out_of_memory);
    trv_initialize(argv[0], "metrix");
    // A call without arguments exits in here, so argv[1] can be read from now on.
    answer_simple_calls(argc, argv);
    if (std::strcmp(argv[1], "--proof") == 0)
        return run_proof(argc, argv);
    if (is_property_list_call(argc, argv))
        return run_property_list_call(argc, argv);
    // -1 ends a chain of codes. Left at 0, an entry would lead on to code 0, and reverse_chain,
    // which stops only at -1, would not end.
    next_code.fill(-1);
    tfm_words.assign(10000, 0);
    convert(parse_args(argc, argv));
    // From the first output put in place to the ls-R that lists them a signal would leave a
    // tree half changed: it takes effect at the end.
    const trove::platform::signals_blocked hold;
    commit_outputs();
    if (options.install)
        finish_install();
    return 0;
}

}  // namespace metrix
