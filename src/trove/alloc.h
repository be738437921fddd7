// Allocation that never returns failure, and the joining and copying of C strings.
// Exhausted memory ends the process: status 75 for an allocation, 66 for a reallocation.
#pragma once

#include <string>
#include <string_view>

namespace trove {

/// At least size bytes (one byte for 0); release with free().
void *xmalloc(unsigned size);
/// The storage resized; with null, as xmalloc.
void *xrealloc(void *old, unsigned size);
/// A new copy of s.
char *xstrdup(const char *s);
/// New string a + b.
char *concat2(const char *a, const char *b);
/// New string a + b + c.
char *concat3(const char *a, const char *b, const char *c);
/// New string of all arguments up to the ending nullptr; nullptr when first is null.
char *concat_all(const char *first, ...) __attribute__((sentinel));
/// s with the ASCII letters a-z upper-cased; every other byte unchanged.
std::string uppercase_copy(std::string_view s);

}  // namespace trove
