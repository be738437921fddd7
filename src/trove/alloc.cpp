/*
 * Wraps the C allocator so that callers need no null check, and builds joined C strings on top of
 * it. The copying and joining functions get their storage from xmalloc, so their results belong to
 * the caller and are released with free. Upper-casing is separate and works on a std::string.
 */
#include "trove/alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trove {

void *xmalloc(unsigned size) {
    // malloc(0) may return null, which would be mistaken for exhausted memory.
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        std::fprintf(stderr, "fatal: memory exhausted (xmalloc of %u bytes).\n", size);
        std::exit(75);
    }
    return p;
}

void *xrealloc(void *old, unsigned size) {
    if (old == nullptr) {
        return xmalloc(size);
    }
    // A size of 0 could free old and return null, so one byte is requested instead.
    void *p = std::realloc(old, size == 0 ? 1 : size);
    if (p == nullptr) {
        std::fprintf(stderr, "fatal: memory exhausted (realloc of %u bytes).\n", size);
        std::exit(66);
    }
    return p;
}

char *xstrdup(const char *s) {
    const size_t n = std::strlen(s) + 1;
    return static_cast<char *>(std::memcpy(xmalloc(static_cast<unsigned>(n)), s, n));
}

char *concat2(const char *a, const char *b) {
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    char *result = static_cast<char *>(xmalloc(static_cast<unsigned>(na + nb + 1)));
    std::memcpy(result, a, na);
    // The extra byte copies b's terminator, which ends the joined string.
    std::memcpy(result + na, b, nb + 1);
    return result;
}

char *concat3(const char *a, const char *b, const char *c) {
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    const size_t nc = std::strlen(c);
    char *result = static_cast<char *>(xmalloc(static_cast<unsigned>(na + nb + nc + 1)));
    std::memcpy(result, a, na);
    std::memcpy(result + na, b, nb);
    std::memcpy(result + na + nb, c, nc + 1);
    return result;
}

char *concat_all(const char *first, ...) {
    if (first == nullptr) {
        return nullptr;
    }
    // Starts from a copy, so the result can be freed even when first is the only string.
    char *result = xstrdup(first);
    va_list args;
    va_start(args, first);
    for (const char *next = va_arg(args, const char *); next != nullptr;
         next = va_arg(args, const char *)) {
        char *joined = concat2(result, next);
        // Freed only after concat2 has read it; each round replaces the previous result.
        std::free(result);
        result = joined;
    }
    va_end(args);
    return result;
}

std::string uppercase_copy(std::string_view s) {
    std::string result(s);
    for (char &c : result) {
        // A plain range test keeps the result independent of the locale, unlike toupper.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

}  // namespace trove
