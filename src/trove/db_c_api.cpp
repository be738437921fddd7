// The C interface of the databases.
#include <cstdlib>
#include <string>

#include "trove/alloc.h"
#include "trove/db_index.h"
#include "trove/db_sources.h"
#include "trove/hash.h"
#include "trove/mkdb.h"
#include "trove/trove.h"

// Success is 0 and failure 1, the reverse of the bool inside; a null directory counts as a
// failure.
extern "C" TRV_API int trv_make_ls_r(const char *dir) {
    return dir != nullptr && trove::trv_make_ls_r(dir) ? 0 : 1;
}

extern "C" TRV_API int trv_write_ls_r_index(const char *dir) {
    if (dir == nullptr) {
        return 1;
    }
    std::string name = dir;
    // The empty test must come first, since back() needs a character. "/tex" and "/tex/" both lead
    // to "/tex/ls-R", and a trailing backslash counts as a separator too.
    if (name.empty() || (name.back() != '/' && name.back() != '\\')) {
        name += '/';
    }
    return trove::db_index::write_beside(name + "ls-R") ? 0 : 1;
}

// The array and its strings belong to the caller, who hands them back to trv_free_db_sources with
// the same count. With no databases the result is null and the count 0.
extern "C" TRV_API trv_db_source *trv_db_sources(int *count) {
    trove::hash_memory_require();
    const std::vector<trove::db_source_info> list = trove::db_source_list();
    if (count != nullptr) {
        *count = static_cast<int>(list.size());
    }
    if (list.empty()) {
        return nullptr;
    }
    auto *sources = static_cast<trv_db_source *>(
        trove::xmalloc(static_cast<unsigned>(list.size() * sizeof(trv_db_source))));
    for (std::size_t i = 0; i < list.size(); ++i) {
        sources[i].ls_r = trove::xstrdup(list[i].ls_r.c_str());
        // Null tells the caller that this ls-R has no index; free accepts it later.
        sources[i].index = list[i].index.empty() ? nullptr : trove::xstrdup(list[i].index.c_str());
        sources[i].in_memory = list[i].in_memory ? 1 : 0;
    }
    return sources;
}

extern "C" TRV_API void trv_free_db_sources(trv_db_source *sources, int count) {
    for (int i = 0; sources != nullptr && i < count; ++i) {
        std::free(sources[i].ls_r);
        std::free(sources[i].index);
    }
    std::free(sources);
}
