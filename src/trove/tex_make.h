// Generation of missing font files by external scripts (module tex-make).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// Sets FONTGEN_MAG from TROVE_DPI over FONTGEN_BASE_DPI; both must be set and non-zero.
void trv_set_mag_variable();
/// The signed number of half magsteps that give dpi over base_dpi, or 0 when none does.
int trv_find_magstep(int dpi, int base_dpi);
/// The resolution of a signed number of half magsteps over base_dpi.
int trv_magstep_dpi(int magsteps, int base_dpi);
/// Runs the command and returns the path of the file it produced, or nullopt (the command is
/// then logged). When command is the format's program, a blank, its expanded arguments, a
/// blank and a file name, as generation builds it, the file name reaches the script as its
/// last argument on its own, never split or interpreted.
std::optional<std::string> trv_run_generator(const std::string &command, int format);
/// Appends the command of a failed generation to the missing-font log.
void trv_log_missing_font(int format, const std::string &command);
/// Closes the missing-font log, so that the next failure opens it afresh (tests).
void trv_reset_missing_font_log();

}  // namespace trove
