// trove [--progname NAME] COMMAND [ARG]...: the library's search and configuration from the
// shell.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "trove/trove.h"

namespace {

// Dispatches to the sub-commands. main parses the options before the command name, looks the name
// up in a table, initializes the library and runs the entry's function with the remaining
// arguments. Help, version and errors in this first part end the program before the library is
// initialized, while a command can rely on that having been done. The table also feeds the help
// text, so one row both makes a command callable and documents it.
struct command_entry {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *synopsis;
    const char *summary;
};

// New commands are one row here and one file beside this one.
constexpr command_entry commands[] = {
    {"find", cmd_find, "find [--format F] [--must-exist] [--all] NAME...",
     "print the file found for each NAME (every file along the path with --all)"},
    {"path", cmd_path, "path F", "print the expanded search path of format F"},
    {"var", cmd_var, "var NAME...", "print the expanded value of each variable"},
    {"expand", cmd_expand, "expand [--path] TEXT",
     "print TEXT with its variables (with --path: also its braces) expanded"},
    {"status", cmd_status, "status", "describe this user's shared tables"},
    {"mkdb", cmd_mkdb, "mkdb [DIR]...",
     "write the ls-R database of each DIR (default: the writable TEXMFDBS trees)"},
    {"get", cmd_get, "get [--method inet|direct|proxy|none] [--proxy HOST:PORT] [--ask] URL [FILE]",
     "fetch URL into FILE, or onto standard output (a local name is copied)"},
    {"doctor", cmd_doctor, "doctor [--quiet] TFMNAME...",
     "check each TeX font as the engines and drivers find it: its TFM, VF, map line, map\n"
     "      file, encoding and font program, the glyphs and the licence; one line a check\n"
     "      (--quiet: the problems only)"},
};

void print_help() {
    std::printf(
        "Usage: trove [--progname NAME] COMMAND [ARG]...\n"
        "Find TeX files and read the search configuration (texmf.cnf, TEXMFCNF).\n\n"
        "Options:\n"
        "  --progname NAME  run as the program NAME (default trove): VAR_NAME in the\n"
        "                   environment and VAR.NAME in texmf.cnf then apply\n"
        "  --help           print this help and exit\n"
        "  --version        print the version and exit\n"
        "  --               end the options\n\n"
        "Commands:\n");
    for (const auto &command : commands) {
        std::printf("  trove %s\n      %s\n", command.synopsis, command.summary);
    }
    std::printf(
        "\nA format F is a type name such as \"afm\", \"tfm\" or \"PostScript header\", or a\n"
        "number from 0 to 44. Without --format, find takes the first format whose suffixes\n"
        "end NAME.\n\n"
        "Exit status: 0 when everything asked for was found, 1 when something was not\n"
        "found or failed, 2 for a usage error.\n");
}

// The result points into the static table, so it needs no freeing; null means that no command has
// exactly this name.
const command_entry *find_command(const char *name) {
    for (const auto &command : commands) {
        if (std::strcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

// command_index is the place of COMMAND in argv; it is meaningful only once parse_global_options
// has returned -1.
struct global_options {
    const char *program_name = "trove";
    int command_index = 0;
};

/// Parses the options before COMMAND; a usage error's status, or -1 to go on.
int parse_global_options(int argc, char **argv, global_options &options) {
    int i = 1;
    for (; i < argc; ++i) {
        const char *arg = argv[i];
        // What follows is taken as the command name even if it begins with a dash.
        if (std::strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
            // Both names matched in full above, so their first letter tells them apart.
            if (arg[2] == 'h') {
                print_help();
            } else {
                std::printf("trove %s\n", TROVE_VERSION);
            }
            // Zero is not -1, so main stops with success; arguments after this one aren't looked
            // at.
            return 0;
        }
        if (std::strcmp(arg, "--progname") == 0) {
            if (++i == argc)
                return usage_error("option `--progname' needs a NAME");
            options.program_name = argv[i];
        } else if (std::strncmp(arg, "--progname=", 11) == 0) {
            options.program_name = arg + 11;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage_error("unknown option `%s'", arg);
        } else {
            // Leaves i on the command name, as options after it belong to the command. A lone `-`
            // ends up here too.
            break;
        }
    }
    if (i == argc)
        return usage_error("no COMMAND given");
    options.command_index = i;
    return -1;
}

}  // namespace

// The message needs no newline of its own. Returning the status lets a caller report and leave in
// one statement.
int usage_error(const char *format, ...) {
    std::fputs("trove: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\nTry `trove --help' for more information.\n", stderr);
    return 2;
}

int main(int argc, char **argv) {
    global_options options;
    int status = parse_global_options(argc, argv, options);
    if (status >= 0)
        return status;
    const char *name = argv[options.command_index];
    const command_entry *command = find_command(name);
    if (!command)
        return usage_error("unknown command `%s'", name);
    trv_initialize(argv[0], options.program_name);
    // The command sees its own name as argv[0]: for `trove --progname x find a`, index 3 of 5
    // arguments leaves 2, `find` and `a`.
    status = command->run(argc - options.command_index, argv + options.command_index);
    // Output may still be buffered, so a failed write, on a full disk for example, may show only
    // here; it turns the status into 1.
    return std::fflush(stdout) == 0 ? status : 1;
}
