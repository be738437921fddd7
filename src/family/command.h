// The metrix-family command: its options, the checks of its input, the report, and the run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "family/plan.h"

namespace metrix::family {

struct command_line {
    family_request request;
    std::vector<std::string> fonts;             ///< FONTFILE arguments as typed
    std::map<std::string, std::string> series;  ///< --series FONT=SERIES
    bool dry_run = false;
    bool fake_small_caps = false;
    std::string uninstall;  ///< --uninstall FAMILY
};

void write_family_usage(std::FILE *stream);

/// The options; a usage error ends the program with status 1 after a hint to --help, a bad
/// value with the converter's "!" message. --help and --version are answered here.
command_line parse_family_args(int argc, char **argv);

/// The fonts found and read, with their facts, checked to be one family of distinct fonts.
std::vector<font_facts> read_family_fonts(const std::vector<std::string> &fonts);

/// The table of what goes where: each font's series and shape, the encodings and figure
/// styles, the glyphs each encoding lacks in each font, the usual shapes no font gives, and
/// the fonts whose licence reserves their names.
std::string plan_report(const family_plan &plan);

/// The program.
int family_main(int argc, char **argv);

}  // namespace metrix::family
