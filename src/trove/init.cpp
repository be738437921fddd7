#include "trove/init.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "trove/cnf.h"
#include "trove/file_names.h"
#include "trove/hash.h"
#include "trove/messages.h"

namespace trove {

bool trv_home_warning = false;

namespace {

// The home used when nothing better is known; the warning names it too.
#ifdef _WIN32
constexpr const char *fallback_home = "c:/";
constexpr const char *default_shell = "cmd";
#else
constexpr const char *fallback_home = "/";
constexpr const char *default_shell = "/bin/sh";
#endif

std::optional<std::string> kept_home;
std::vector<std::string> names_set;

bool was_set_here(const std::string &name) {
    return std::find(names_set.begin(), names_set.end(), name) != names_set.end();
}

std::optional<std::string> home_from_drive_and_path() {
    const auto drive = platform::get_env("HOMEDRIVE");
    const auto path = platform::get_env("HOMEPATH");
    if (!drive || !path) {
        return std::nullopt;
    }
    return *drive + *path;
}

void warn_about_home() {
    if (trv_home_warning) {
        std::fprintf(stderr,
                     "Parvane has been unable to determine a good value for the user's $HOME\n"
                     "\tdirectory, and will be using the value:\n\t\t%s\n"
                     "\tThis is probably incorrect.\n",
                     fallback_home);
    }
}

// atoi's reading, without its undefined behaviour on overflow.
uint32_t debug_value(const std::string &text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    const long long clamped = std::clamp<long long>(value, INT32_MIN, INT32_MAX);
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

bool is_console(const std::string &name) {
    return strcasecmp(name.c_str(), "con") == 0 || strcasecmp(name.c_str(), "con:") == 0;
}

void report_redirect_failure(platform::redirect_failure failure, const std::string &target,
                             int error) {
    switch (failure) {
        case platform::redirect_failure::none:
            break;
        case platform::redirect_failure::open:
            trv_warning("Can't open %s for stderr redirection!\n", target.c_str());
            std::fprintf(stderr, "%s: %s\n", target.c_str(), std::strerror(error));
            break;
        case platform::redirect_failure::duplicate:
            trv_warning("Can't dup() stderr!\n");
            break;
        case platform::redirect_failure::redirect:
            trv_warning("Can't redirect stderr to %s!\n", target.c_str());
            break;
    }
}

/// Attaches the shared block and holds its lock while the first configuration lookup fills
/// a fresh block with the configuration and the databases (a reused one is found filled).
/// It runs when the first operation needs a table, not at start-up: a run that never looks
/// anything up (a help text, a usage error) makes no block.
void attach_shared_tables() {
    hash_memory_init();
    (void)trv_cnf_value("$TEXMF");
    hash_memory_init_done();
}

}  // namespace

void trv_xputenv(const std::string &name, const std::string &value) {
    if (was_set_here(name) && platform::get_env(name.c_str()) == value) {
        return;
    }
    if (!was_set_here(name)) {
        names_set.push_back(name);
    }
    if (!platform::put_env(name, value)) {
        trv_fatal("putenv (%s) failed", (name + "=" + value).c_str());
    }
}

std::optional<std::string> trv_guess_home() {
    if (kept_home) {
        return kept_home;
    }
    auto home = platform::get_env("HOME");
    if (home) {
        home = platform::expand_home_value(*home);
    }
    if (home) {
        kept_home = home;
    } else if (auto joined = home_from_drive_and_path()) {
        kept_home = joined;
    } else {
        kept_home = platform::account_home();
    }
    if (!kept_home) {
        warn_about_home();
    }
    return kept_home;
}

void trv_forget_home_guess() {
    kept_home.reset();
}

void trv_read_debug_flags() {
    if (const auto text = platform::get_env("TROVE_DEBUG")) {
        trv_debug |= debug_value(*text);
    }
    if (trv_debugging(TRV_DEBUG_PATHS)) {
        trv_home_warning = true;
    }
}

void trv_set_env_defaults() {
    // The system's setter directly, unchecked: these are defaults, not requirements.
    platform::put_env("HOME", trv_guess_home().value_or(fallback_home));
    if (!platform::get_env("SHELL")) {
        platform::put_env("SHELL", default_shell);
    }
    if (const auto temp = platform::get_env("TEXMFTEMP")) {
        platform::put_env("TEMP", *temp);
        platform::put_env("TMP", *temp);
    }
}

void trv_redirect_debug_output() {
    const auto target = platform::get_env("TROVE_DEBUG_OUTPUT");
    if (!target) {
        return;
    }
    std::optional<std::string> file;
    bool append = true;
    if (!is_console(*target)) {
        file = target;
        append = platform::get_env("TROVE_DEBUG_APPEND").has_value();
        if (!append) {
            // Child processes that redirect too then add to this file instead of wiping it.
            trv_xputenv("TROVE_DEBUG_APPEND", "yes");
        }
    }
    int error = 0;
    const auto failure = platform::redirect_stderr(file, append, error);
    report_redirect_failure(failure, *target, error);
}

void trv_locate_executable(const char *argv0) {
    const auto found = platform::executable_path();
    if (!found) {
        trv_fatal("Can't determine where the executable %s is.\n", argv0 ? argv0 : "");
    }
    std::string path = *found;
    if (!platform::executable_path_is_resolved(path) && !trv_long_path_name(*found, path)) {
        trv_fatal("This path points to an invalid file : %s\n", found->c_str());
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    trv_invocation_name = trv_last_component(path.c_str());
    const std::string d1 = trv_dir_part(path);
    const std::string d2 = trv_dir_part(d1);
    const std::string d3 = trv_dir_part(d2);
    trv_xputenv("SELFAUTOLOC", d1);
    trv_xputenv("SELFAUTODIR", d2);
    trv_xputenv("SELFAUTOPARENT", d3);
}

void trv_set_program_name(const char *program_name) {
    if (program_name != nullptr) {
        trv_program_name = program_name;
        return;
    }
    const char *suffix = trv_suffix_of(trv_invocation_name.c_str());
    trv_program_name = suffix != nullptr && strcasecmp(suffix, "exe") == 0
                           ? trv_strip_suffix(trv_invocation_name)
                           : trv_invocation_name;
}

void trv_initialize(const char *argv0, const char *program_name) {
    // Copies first: the arguments may be values of the environment, which the steps below
    // change, and a C runtime may free the old text (Win32's does).
    const std::optional<std::string> argv0_copy =
        argv0 ? std::optional<std::string>(argv0) : std::nullopt;
    const std::optional<std::string> program_copy =
        program_name ? std::optional<std::string>(program_name) : std::nullopt;
    trv_read_debug_flags();
    trv_set_env_defaults();
    trv_redirect_debug_output();
    trv_locate_executable(argv0_copy ? argv0_copy->c_str() : nullptr);
    trv_set_program_name(program_copy ? program_copy->c_str() : nullptr);
    hash_memory_defer_init(attach_shared_tables);
}

}  // namespace trove
