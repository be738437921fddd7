// Writing ls-R databases.
#pragma once

#include <string>

namespace trove {

/// Writes DIR/ls-R, listing every directory of the tree below DIR (those whose name begins
/// with "." left out), and replaces an earlier one atomically. False after a message.
bool trv_make_ls_r(const std::string &dir);

}  // namespace trove
