// Whole text files and the plain C lists of libtrove, for the checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doctor {

/// The file's bytes; none when it cannot be read.
std::optional<std::string> read_text_file(const std::string &path);

/// Takes a new string of libtrove: its text ("" for none), the string released.
std::string take_string(char *text);
/// Takes a null-ended list of libtrove, the list released.
std::vector<std::string> take_list(char **list);

/// The names parted by ", ".
std::string joined(const std::vector<std::string> &names);

/// The text's lines, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text);

}  // namespace doctor
