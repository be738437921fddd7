// Start-up of the library: debug switches, environment defaults, the optional redirection
// of standard error, the executable's location, the program names and the shared tables.
#pragma once

#include <optional>
#include <string>

namespace trove {

/// Set when TRV_DEBUG_PATHS is on at start-up; enables the home-directory warning.
extern bool trv_home_warning;

/// Runs once, before any other operation of the library; fatal errors exit.
void trv_initialize(const char *argv0, const char *program_name);
/// Sets name=value for this process and its children; a refusal is fatal.
void trv_xputenv(const std::string &name, const std::string &value);
/// HOME, else HOMEDRIVE + HOMEPATH, else the account's home; the first answer is kept.
std::optional<std::string> trv_guess_home();

// The steps of trv_initialize, in their order.

/// TROVE_DEBUG into trv_debug, and the home warning with TRV_DEBUG_PATHS.
void trv_read_debug_flags();
/// HOME always, SHELL when unset, TEMP and TMP from TEXMFTEMP.
void trv_set_env_defaults();
/// Sends standard error where TROVE_DEBUG_OUTPUT says, when it is set.
void trv_redirect_debug_output();
/// Publishes SELFAUTOLOC, SELFAUTODIR, SELFAUTOPARENT and sets trv_invocation_name.
void trv_locate_executable(const char *argv0);
/// trv_program_name from the given name, else from the invocation name.
void trv_set_program_name(const char *program_name);

/// Forgets the kept home guess, so that tests can guess again.
void trv_forget_home_guess();

}  // namespace trove
