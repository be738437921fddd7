// Generation of missing font files (module tex-make): the magnification for bitmap fonts,
// running the format's script, and the log of the commands that failed.
#include "trove/tex_make.h"

#include <cstdio>
#include <cstdlib>

#include "process/popen.h"
#include "trove/db.h"
#include "trove/expand.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_file.h"
#include "trove/traced_open.h"
#include "trove/variable.h"

namespace trove {
namespace {

constexpr double one_magstep = 1.2;
constexpr double half_magstep = 1.095445115;
constexpr double four_magsteps = 2.0736;
constexpr int most_half_steps = 40;

int decimal_env(const char *name) {
    const char *value = std::getenv(name);
    return value == nullptr ? 0 : std::atoi(value);
}

std::string mag_value(int dpi, int bdpi) {
    char value[64];
    int step = trv_find_magstep(dpi, bdpi);
    if (step != 0) {
        int size = std::abs(step);
        std::snprintf(value, sizeof value, "magstep\\(%s%d.%d\\)", step < 0 ? "-" : "", size / 2,
                      size % 2 == 1 ? 5 : 0);
    } else {
        unsigned udpi = static_cast<unsigned>(dpi);
        unsigned ubdpi = static_cast<unsigned>(bdpi);
        std::snprintf(value, sizeof value, "%d+%d/%d", static_cast<int>(udpi / ubdpi),
                      static_cast<int>(udpi % ubdpi), bdpi);
    }
    return value;
}

/// The command with every back quote, and every '$' before '(', turned into '#'.
std::string without_substitutions(const std::string &command) {
    std::string copy = command;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] == '`' || (copy[i] == '$' && i + 1 < copy.size() && copy[i + 1] == '(')) {
            copy[i] = '#';
        }
    }
    return copy;
}

/// Where the file name starts when command is the format's program, a blank, its expanded
/// arguments and a blank followed by the name; nullopt for any other command.
std::optional<size_t> name_offset(const std::string &command, int format) {
    if (format < 0 || format >= TRV_FMT_LAST) {
        return std::nullopt;
    }
    const trv_format_info &info = trv_format_table[format];
    if (!info.generation_program) {
        return std::nullopt;
    }
    std::string head = *info.generation_program + " ";
    if (info.extra_program_args) {
        head += trv_expand_variables(*info.extra_program_args);
    }
    head += ' ';
    return command.starts_with(head) ? std::optional(head.size()) : std::nullopt;
}

/// The script's standard output, or nullopt when it could not be started.
std::optional<std::string> script_output(const std::string &command,
                                         std::optional<size_t> name_at) {
    // The file name is handed over as one word of its own: parsing it as part of the command
    // line would split it at blanks and act on its quotes and redirection signs.
    std::FILE *stream = name_at ? popen_with_argument(command.substr(0, *name_at).c_str(),
                                                      command.substr(*name_at), "r")
                                : popen(command.c_str(), "r");
    if (stream == nullptr) {
        std::perror("trove");
        return std::nullopt;
    }
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    trove::pclose(stream);
    return text;
}

/// The file the script named in its output, or nullopt.
std::optional<std::string> generated_file(const std::string &command,
                                          std::optional<size_t> name_at) {
    std::optional<std::string> text = script_output(command, name_at);
    if (!text) {
        return std::nullopt;
    }
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
        text->pop_back();
    }
    if (text->empty()) {
        return std::nullopt;
    }
    // A file name holds no null byte; testing only the text before one would accept a
    // file that the script did not name.
    std::string candidate = *text;
    if (text->find('\0') == std::string::npos) {
        if (std::optional<std::string> found = trv_file_readable(candidate)) {
            return found;
        }
    }
    trv_warning("trove: genpk output `%s' instead of a filename", text->c_str());
    return std::nullopt;
}

std::FILE *missing_font_log = nullptr;

/// The log's name from MISSFONT_LOG, or nullopt when no log is wanted.
std::optional<std::string> missing_font_log_name() {
    std::optional<std::string> value = trv_variable_value("MISSFONT_LOG");
    if (!value || value->starts_with('1')) {
        return "missfont.log";
    }
    if (value->empty() || value->starts_with('0')) {
        return std::nullopt;
    }
    return value;
}

void open_missing_font_log() {
    std::optional<std::string> name = missing_font_log_name();
    if (!name) {
        return;
    }
    std::string opened = *name;
    std::FILE *log = trv_traced_fopen(opened.c_str(), "a");
    if (log == nullptr) {
        // An empty TEXMFOUTPUT names no directory: "/" + name would be the root's.
        std::optional<std::string> output = trv_variable_value("TEXMFOUTPUT");
        if (output && !output->empty()) {
            opened = *output + "/" + *name;
            log = trv_traced_fopen(opened.c_str(), "a");
        }
    }
    if (log != nullptr) {
        std::fprintf(stderr, "trove: Appending font creation commands to %s.\n", opened.c_str());
        missing_font_log = log;
    }
}

bool is_logged_format(int format) {
    return (format >= TRV_FMT_GF && format <= TRV_FMT_TFM) || format == TRV_FMT_VF;
}

}  // namespace

void trv_set_mag_variable() {
    int dpi = decimal_env("TROVE_DPI");
    int bdpi = decimal_env("FONTGEN_BASE_DPI");
    TRV_ASSERT("tex-make", dpi != 0 && bdpi != 0);
    trv_xputenv("FONTGEN_MAG", mag_value(dpi, bdpi));
}

int trv_find_magstep(int dpi, int base_dpi) {
    int direction = dpi < base_dpi ? -1 : 1;
    for (int i = 0; i < most_half_steps; ++i) {
        int n = i * direction;
        int m = trv_magstep_dpi(n, base_dpi);
        if (std::abs(m - dpi) <= 1) {
            return n;
        }
        if ((m - dpi) * direction > 0) {
            return 0;
        }
    }
    return 0;
}

int trv_magstep_dpi(int magsteps, int base_dpi) {
    int k = std::abs(magsteps);
    double factor = 1.0;
    if (k % 2 == 1) {
        factor = half_magstep;
        --k;
    }
    for (; k > 8; k -= 8) {
        factor *= four_magsteps;
    }
    for (; k > 0; k -= 2) {
        factor *= one_magstep;
    }
    double dpi = magsteps >= 0 ? base_dpi * factor : base_dpi / factor;
    return static_cast<int>(dpi + 0.5);
}

std::optional<std::string> trv_run_generator(const std::string &command, int format) {
    std::string copy = without_substitutions(command);
    std::optional<size_t> name_at = name_offset(command, format);
    if (name_at && copy.compare(*name_at, 1, "-") == 0) {
        // The script would read the name as an option; generation hands it none.
        trv_warning(
            "trove: not generating `%s': a file name beginning with \"-\" reads as an "
            "option",
            copy.c_str() + *name_at);
        return std::nullopt;
    }
    std::fprintf(stderr, "trove: Running %s\n", copy.c_str());
    std::optional<std::string> result = generated_file(copy, name_at);
    if (!result) {
        trv_log_missing_font(format, copy);
        return std::nullopt;
    }
    trv_db_insert(*result);
    return result;
}

void trv_log_missing_font(int format, const std::string &command) {
    // A line break would make one command two lines of the log, each a command of its own.
    if (!is_logged_format(format) || command.find_first_of("\n\r") != std::string::npos) {
        return;
    }
    if (missing_font_log == nullptr) {
        open_missing_font_log();
    }
    if (missing_font_log != nullptr) {
        std::fprintf(missing_font_log, "%s\n", command.c_str());
        std::fflush(missing_font_log);
    }
}

void trv_reset_missing_font_log() {
    if (missing_font_log != nullptr) {
        trv_traced_fclose(missing_font_log);
        missing_font_log = nullptr;
    }
}

}  // namespace trove
