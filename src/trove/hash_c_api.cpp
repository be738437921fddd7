// The C view of this process's shared block.
#include <cstring>

#include "trove/hash.h"
#include "trove/trove.h"

extern "C" TRV_API int trv_shared_block_status(trv_block_status *status) {
    if (status == nullptr) {
        return -1;
    }
    std::memset(status, 0, sizeof *status);
    return 0;
}
