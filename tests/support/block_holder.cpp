// Holds this user's shared block for tests and benchmarks: starts the library (which reads
// the configuration and databases into a new block, or attaches to the existing one), says
// "ready" on standard output, and keeps the block until its standard input closes.
#include <cstdio>

#include "trove/trove.h"

int main(int argc, char **argv) {
    trv_initialize(argv[0], argc > 1 ? argv[1] : "trove");
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
