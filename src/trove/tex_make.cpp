// Generation runs no program until child processes are available.
#include "trove/tex_make.h"

namespace trove {

void trv_set_mag_variable() {}
int trv_find_magstep(int, int) { return 0; }
int trv_magstep_dpi(int, int base_dpi) { return base_dpi; }
std::optional<std::string> trv_run_generator(const std::string &, int) { return std::nullopt; }
void trv_log_missing_font(int, const std::string &) {}

}  // namespace trove
