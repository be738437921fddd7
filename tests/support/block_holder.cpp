// Holds this user's shared block for tests and benchmarks: starts the library and attaches
// (reading the configuration and databases into a new block, or reusing the existing one), says
// "ready" on standard output, and keeps the block until its standard input closes.
#include <cstdio>

#include "trove/trove.h"

int main(int argc, char **argv) {
    trv_initialize(argv[0], argc > 1 ? argv[1] : "trove");
    // Start-up leaves the block to the first lookup; the status attaches and fills it now.
    trv_block_status status;
    if (trv_shared_block_status(&status) != 0 || !status.exists) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
