// The C interface of the databases.
#include "trove/mkdb.h"
#include "trove/trove.h"

extern "C" TRV_API int trv_make_ls_r(const char *dir) {
    return dir != nullptr && trove::trv_make_ls_r(dir) ? 0 : 1;
}
