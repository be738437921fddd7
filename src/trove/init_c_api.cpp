// The C interface of start-up, traced opening and list release. trv_traced_fclose is
// defined in traced_open.cpp, where the library calls it too.
#include <cstdlib>

#include "trove/init.h"
#include "trove/traced_open.h"
#include "trove/trove.h"

extern "C" {

TRV_API void trv_initialize(const char *argv0, const char *program_name) {
    trove::trv_initialize(argv0, program_name);
}

TRV_API FILE *trv_traced_fopen(const char *name, const char *mode) {
    return trove::trv_traced_fopen(name, mode);
}

TRV_API void trv_free_list(char **list) {
    if (list == nullptr) {
        return;
    }
    for (char **item = list; *item != nullptr; ++item) {
        std::free(*item);
    }
    std::free(list);
}

}  // extern "C"
