// Generation of missing font files by external scripts (module tex-make).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

void trv_set_mag_variable();
int trv_find_magstep(int dpi, int base_dpi);
int trv_magstep_dpi(int magsteps, int base_dpi);
/// Runs the command; the path of the file it produced, or nullopt.
std::optional<std::string> trv_run_generator(const std::string &command, int format);
void trv_log_missing_font(int format, const std::string &command);

}  // namespace trove
