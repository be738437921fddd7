#include "trove/xfopen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "trove/fn.h"
#include "trove/messages.h"
#include "trove/traced_open.h"

namespace trove {

namespace {

// The next byte unless it is a line feed, which completes a CR LF break.
void skip_line_feed(std::FILE *f) {
    const int next = std::getc(f);
    if (next != '\n' && next != EOF) {
        std::ungetc(next, f);
    }
}

[[noreturn]] void file_failure(const char *filename) {
    const int error = errno;
    std::fprintf(stderr, "%s: %s: %s\n", trv_invocation_name.c_str(), filename,
                 std::strerror(error));
    if (trv_fatal_hook != nullptr)
        trv_fatal_hook();
    std::exit(1);
}

}  // namespace

std::optional<std::string> read_text_line(std::FILE *f) {
    std::string line;
    line.reserve(fn_growth_step);
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') {
            return line;
        }
        if (c == '\r') {
            skip_line_feed(f);
            return line;
        }
        line.push_back(static_cast<char>(c));
    }
    // A file written without a final line break still ends with a line.
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::FILE *xfopen(const char *filename, const char *mode) {
    if (!(filename && mode)) {
        trv_assertion_failed("xfopen", "filename && mode");
    }
    std::FILE *f = trv_traced_fopen(filename, mode);
    if (f == nullptr) {
        file_failure(filename);
    }
    return f;
}

void xfclose(std::FILE *f, const char *filename) {
    if (!f) {
        trv_assertion_failed("xfopen", "f");
    }
    if (trv_traced_fclose(f) == EOF) {
        file_failure(filename);
    }
}

}  // namespace trove
