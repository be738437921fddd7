// Fatal errors of TeX's font formats, reported to the program that writes the font.
#include "texfont/errors.h"

#include <cstdio>
#include <cstdlib>

namespace metrix {
namespace {

void write_and_exit(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(1);
}

format_error_handler handler = write_and_exit;

}  // namespace

void set_format_error_handler(format_error_handler h) {
    handler = h != nullptr ? h : write_and_exit;
}

void format_error(std::string_view message) {
    handler(message);
    std::exit(1);
}

}  // namespace metrix
