// trove doctor [--quiet] TFMNAME...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "doctor/doctor.h"

int cmd_doctor(int argc, char **argv) {
    bool quiet = false;
    bool options_end = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            names.emplace_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            quiet = true;
        } else {
            return usage_error("unknown option `%s' of doctor", arg);
        }
    }
    if (names.empty())
        return usage_error("doctor needs at least one TFMNAME");
    doctor::findings found = doctor::check_fonts(names);
    doctor::print_findings(found, stdout, quiet);
    return doctor::all_well(found) ? 0 : 1;
}
