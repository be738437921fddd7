// The C interface of expansion and path search.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "trove/expand.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/trove.h"

namespace {

char *malloc_copy(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        std::fputs("fatal: memory exhausted.\n", stderr);
        std::exit(75);
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char **malloc_list(const std::vector<std::string> &items) {
    auto **list = static_cast<char **>(std::malloc((items.size() + 1) * sizeof(char *)));
    if (list == nullptr) {
        std::fputs("fatal: memory exhausted.\n", stderr);
        std::exit(75);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        list[i] = malloc_copy(items[i]);
    }
    list[items.size()] = nullptr;
    return list;
}

}  // namespace

extern "C" {

TRV_API char *trv_expand_variables(const char *text) {
    TRV_ASSERT("variable", text);
    return malloc_copy(trove::trv_expand_variables(text));
}

TRV_API char *trv_expand_path(const char *path) {
    TRV_ASSERT("variable", path);
    return malloc_copy(trove::trv_expand_path(path));
}

TRV_API char **trv_search_all(const char *path, const char *name) {
    TRV_ASSERT("pathsearch", path && name);
    return malloc_list(trove::trv_search_all(path, name));
}

TRV_API char *trv_search_first(const char *path, const char *name, int must_exist) {
    TRV_ASSERT("pathsearch", path && name);
    const auto found = trove::trv_search_first(path, name, must_exist != 0);
    return found ? malloc_copy(*found) : nullptr;
}

}  // extern "C"
