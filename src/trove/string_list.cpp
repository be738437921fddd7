/*
 * Grows and combines arrays of C strings: adding and appending pass pointers along, while the
 * cross product builds new strings and frees the old ones, so its target must hold heap strings
 * that nothing else still uses.
 */
#include "trove/string_list.h"

#include <cstdlib>

#include "trove/alloc.h"

namespace trove {

string_list string_list_init() {
    return string_list{0, nullptr};
}

void string_list_add(string_list *list, char *s) {
    list->items = static_cast<char **>(
        xrealloc(list->items, static_cast<unsigned>((list->length + 1) * sizeof(char *))));
    list->items[list->length++] = s;
}

void string_list_append_all(string_list *target, const string_list *more) {
    for (uint32_t i = 0; i < more->length; ++i) {
        string_list_add(target, more->items[i]);
    }
}

static void release_strings(string_list *list) {
    for (uint32_t i = 0; i < list->length; ++i) {
        std::free(list->items[i]);
    }
    string_list_release(list);
}

void string_list_cross(string_list *target, const string_list *more) {
    // An empty factor leaves target unchanged instead of emptying it.
    if (more->length == 0) {
        return;
    }
    if (target->length == 0) {
        for (uint32_t i = 0; i < more->length; ++i) {
            string_list_add(target, xstrdup(more->items[i]));
        }
        return;
    }
    string_list product = string_list_init();
    // With target {a, b} and more {1, 2} this gives a1, b1, a2, b2.
    for (uint32_t m = 0; m < more->length; ++m) {
        for (uint32_t t = 0; t < target->length; ++t) {
            string_list_add(&product, concat2(target->items[t], more->items[m]));
        }
    }
    // Freed only now, because every round above reads the old strings again.
    release_strings(target);
    *target = product;
}

void string_list_release(string_list *list) {
    std::free(list->items);
    list->items = nullptr;
    list->length = 0;
}

}  // namespace trove
