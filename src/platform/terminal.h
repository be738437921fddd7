// Questions to the user on the controlling terminal, whatever the standard streams are.
#pragma once

#include <optional>
#include <string>

namespace trove::platform {

/// Writes prompt to the controlling terminal and reads one line (without its line end);
/// with echo false the typed text is not shown. None when there is no terminal or at the
/// end of its input.
std::optional<std::string> ask_terminal(const std::string &prompt, bool echo);
/// Whether a descriptor (0, 1, 2) is a terminal.
bool is_terminal(int fd);

}  // namespace trove::platform
