// A growable character buffer (module fn), growing in steps of 75 bytes.
//
// Character mode: characters are appended and length counts them; the user appends the
// terminator. Terminated mode (from fn_buffer_from): the text is always terminated and
// length counts the terminator too.
#pragma once

#include <cstdint>

namespace trove {

struct fn_buffer {
    char *string;
    uint32_t capacity;
    uint32_t length;
};

#define FN_STRING(f) ((f).string)
#define FN_LENGTH(f) ((f).length)

/// The growth step, shared with line reading and the directory probe of the search.
inline constexpr uint32_t fn_growth_step = 75;

/// Empty: no storage, capacity 0, length 0.
fn_buffer fn_buffer_init();
/// Terminated mode holding the first n characters of text.
fn_buffer fn_buffer_from(const char *text, uint32_t n);
/// Grows capacity in 75-byte steps until n more bytes fit.
void fn_buffer_reserve(fn_buffer *f, uint32_t n);
void fn_buffer_add_char(fn_buffer *f, char c);
/// Appends n characters of text; writes no terminator.
void fn_buffer_add(fn_buffer *f, const char *text, uint32_t n);
/// Terminated mode: appends s where the terminator stands.
void fn_buffer_add_string(fn_buffer *f, const char *s);
/// Terminated mode: cuts the text to loc characters; requires loc below length.
void fn_buffer_truncate(fn_buffer *f, uint32_t loc);
/// Releases the storage (which must exist) and empties the buffer.
void fn_buffer_release(fn_buffer *f);

}  // namespace trove
