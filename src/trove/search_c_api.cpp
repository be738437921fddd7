// The C interface of expansion and path search.
#include <string>
#include <vector>

#include "trove/alloc.h"
#include "trove/elt_dirs.h"
#include "trove/expand.h"
#include "trove/messages.h"
#include "trove/path_elements.h"
#include "trove/pathsearch.h"
#include "trove/trove.h"

namespace {

// Builds an array with one slot more than there are items, the last holding null: three items take
// four slots, and an empty list gives an array holding just the null, not a null pointer.
char **malloc_list(const std::vector<std::string> &items) {
    auto **list = static_cast<char **>(
        trove::xmalloc(static_cast<unsigned>((items.size() + 1) * sizeof(char *))));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each string is an allocation of its own, apart from the array, because the vector's
        // strings die with the caller's temporary.
        list[i] = trove::xstrdup(items[i].c_str());
    }
    list[items.size()] = nullptr;
    return list;
}

}  // namespace

extern "C" {

TRV_API char *trv_expand_variables(const char *text) {
    TRV_ASSERT("variable", text);
    // The copy is made before the temporary string is destroyed at the end of this statement.
    return trove::xstrdup(trove::trv_expand_variables(text).c_str());
}

TRV_API char *trv_expand_path(const char *path) {
    TRV_ASSERT("variable", path);
    return trove::xstrdup(trove::trv_expand_path(path).c_str());
}

TRV_API char *trv_expand_name(const char *name) {
    TRV_ASSERT("variable", name);
    return trove::xstrdup(trove::trv_expand_name(name).c_str());
}

TRV_API char **trv_search_all(const char *path, const char *name) {
    TRV_ASSERT("pathsearch", path && name);
    return malloc_list(trove::trv_search_all(path, name));
}

TRV_API char *trv_search_first(const char *path, const char *name, int must_exist) {
    TRV_ASSERT("pathsearch", path && name);
    const auto found = trove::trv_search_first(path, name, must_exist != 0);
    // Not finding the file gives null, whereas the list functions give an empty list.
    return found ? trove::xstrdup(found->c_str()) : nullptr;
}

TRV_API char **trv_path_directories(const char *path) {
    TRV_ASSERT("pathsearch", path);
    std::vector<std::string> directories;
    trove::path_element_cursor cursor(path);
    while (const char *element = cursor.next_path_element()) {
        // The cursor reuses its element at the next call, so the prefix is cut from a copy:
        // "!!/a/b" becomes "/a/b".
        std::string name = element;
        if (name.starts_with("!!"))
            name.erase(0, 2);
        // An element without a directory list adds nothing, and the walk goes on.
        if (const trove::dir_list *list = trove::trv_element_directories(name)) {
            for (const trove::dir_entry &entry : list->entries)
                directories.push_back(entry.name);
        }
    }
    return malloc_list(directories);
}

}  // extern "C"
