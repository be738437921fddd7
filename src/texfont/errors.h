// Fatal errors of TeX's font formats: a font that no TFM or VF file can hold.
#pragma once

#include <string_view>

namespace metrix {

/// Receives a fatal error, a message beginning with "!"; it must not return.
using format_error_handler = void (*)(std::string_view message);

/// Makes `handler` receive the fatal errors from now on; nullptr restores the default, which
/// writes the message to standard error and ends the program with status 1.
void set_format_error_handler(format_error_handler handler);

/// Reports the fatal error `message` to the handler. Does not return: a handler that returns
/// still ends the program with status 1.
[[noreturn]] void format_error(std::string_view message);

}  // namespace metrix
