// Holds this user's shared block for a benchmark: starts the library, says "ready" on
// standard output, and stays until its standard input ends.
#include <cstdio>

#include "trove/trove.h"

int main(int, char **argv) {
    trv_initialize(argv[0], "trove");
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
