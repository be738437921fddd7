// An ordered list of string pointers. The list owns its pointer array; the operation that
// fills it says who owns the strings. It carries no terminating null of its own.
#pragma once

#include <cstdint>

namespace trove {

struct string_list {
    uint32_t length;
    char **items;
};

/// An empty list: length 0, no array.
string_list string_list_init();
/// Appends the pointer s, not a copy; the array grows by one slot.
void string_list_add(string_list *list, char *s);
/// Appends every pointer of more to target, in order, without copies.
void string_list_append_all(string_list *target, const string_list *more);
/// Replaces target by every t + m, m varying slowest; target owns its strings.
void string_list_cross(string_list *target, const string_list *more);
/// Releases the array, not the strings.
void string_list_release(string_list *list);

}  // namespace trove
