// The end of an install: the doctor's checks of the fonts just installed, so that what would
// keep them from printing is said at once rather than when a document fails.
#pragma once

#include <string>
#include <vector>

namespace metrix {

/// Checks the fonts of the TFM files among `installed` (paths of the files written) and
/// writes the problems found on standard error; nothing when all is well.
void check_installed(const std::vector<std::string> &installed);

}  // namespace metrix
