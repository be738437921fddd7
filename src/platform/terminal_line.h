// The line reader of the terminal questions, over each platform's one-byte read.
#pragma once

#include <optional>
#include <string>

namespace trove::platform {

/// One line read a byte at a time by read_byte (false at the end of the input or on an
/// error), without its line end and with carriage returns dropped; none when the input ends
/// before any byte.
template <class ReadByte>
std::optional<std::string> read_terminal_line(ReadByte read_byte) {
    std::string line;
    char c;
    while (read_byte(c)) {
        if (c == '\n') {
            return line;
        }
        if (c != '\r') {
            line += c;
        }
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

}  // namespace trove::platform
