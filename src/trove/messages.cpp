// The three message forms every module of the library writes, and the names they carry.
#include "trove/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace trove {

namespace {

/// A message's text ends its line with ".": a text that ends its own line already (the
/// fixed texts ending in "!\n") gets no line holding only "." after it.
void write_message_text(const char *format, va_list args) {
    va_list again;
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, format, args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (text.empty() || text.back() != '\n') {
        text += ".\n";
    }
    std::fputs(text.c_str(), stderr);
}

}  // namespace

uint32_t trv_debug = 0;
std::string trv_invocation_name;
std::string trv_program_name;
void (*trv_fatal_hook)() = nullptr;

void trv_fatal(const char *format, ...) {
    std::fprintf(stderr, "%s: fatal: ", trv_invocation_name.c_str());
    va_list args;
    va_start(args, format);
    write_message_text(format, args);
    va_end(args);
    if (trv_fatal_hook != nullptr)
        trv_fatal_hook();
    std::exit(1);
}

void trv_warning(const char *format, ...) {
    std::fputs("warning: ", stderr);
    va_list args;
    va_start(args, format);
    write_message_text(format, args);
    va_end(args);
    std::fflush(stderr);
}

void trv_trace(const char *format, ...) {
    std::fputs("trvdebug:", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

void trv_assertion_failed(const char *module, const char *condition) {
    std::fprintf(stderr, "%s: assertion failed: %s\n", module, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace trove
