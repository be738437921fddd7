/*
 * Collects text in one heap block owned by the buffer. Appending reserves room first, which may
 * move the block, so pointers taken from it earlier must be fetched again. Release frees the block
 * and leaves an empty buffer ready for reuse.
 */
#include "trove/fn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "trove/alloc.h"
#include "trove/messages.h"

namespace trove {

fn_buffer fn_buffer_init() {
    return fn_buffer{nullptr, 0, 0};
}

fn_buffer fn_buffer_from(const char *text, uint32_t n) {
    fn_buffer f = fn_buffer_init();
    // One byte more than the text, for the terminator: n of 10 gives 75 bytes, n of 75 gives 76.
    f.capacity = std::max(fn_growth_step, n + 1);
    f.string = static_cast<char *>(xmalloc(f.capacity));
    std::memcpy(f.string, text, n);
    f.string[n] = '\0';
    f.length = n + 1;
    return f;
}

void fn_buffer_reserve(fn_buffer *f, uint32_t n) {
    if (f->capacity >= f->length + n) {
        return;
    }
    // The steps are added up before a single reallocation: capacity 75, length 70 and n 100 end at
    // 225.
    while (f->capacity < f->length + n) {
        f->capacity += fn_growth_step;
    }
    f->string = static_cast<char *>(xrealloc(f->string, f->capacity));
}

void fn_buffer_add_char(fn_buffer *f, char c) {
    fn_buffer_reserve(f, 1);
    f->string[f->length++] = c;
}

void fn_buffer_add(fn_buffer *f, const char *text, uint32_t n) {
    fn_buffer_reserve(f, n);
    std::memcpy(f->string + f->length, text, n);
    f->length += n;
}

void fn_buffer_add_string(fn_buffer *f, const char *s) {
    const auto n = static_cast<uint32_t>(std::strlen(s));
    fn_buffer_reserve(f, n);
    // Writes over the old terminator and copies the one of s: "ab" (length 3) plus "cd" starts at
    // offset 2 and ends with length 5. Hence n more bytes are enough.
    std::memcpy(f->string + f->length - 1, s, n + 1);
    f->length += n;
}

void fn_buffer_truncate(fn_buffer *f, uint32_t loc) {
    // A loc of length - 1 is allowed and leaves terminated text as it was.
    if (!(FN_LENGTH(*f) > loc)) {
        trv_assertion_failed("fn", "FN_LENGTH (*f) > loc");
    }
    f->string[loc] = '\0';
    f->length = loc + 1;
}

void fn_buffer_release(fn_buffer *f) {
    if (FN_STRING(*f) == nullptr) {
        trv_assertion_failed("fn", "FN_STRING (*f) != NULL");
    }
    std::free(f->string);
    *f = fn_buffer_init();
}

}  // namespace trove
