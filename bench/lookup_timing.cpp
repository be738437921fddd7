// Lookups in a held table: a table of COUNT entries (250,000 by default, a full TeX tree's
// ls-R) made in this process's own shared block, then LOOKUPS lookups (10,000) of names
// spread over it, timed. A plain program, so that it runs where Google Benchmark is not built
// (the Win32 build under Wine). Prints "N lookups in a TABLE-entry table: T ms (U us each)".
// Usage: lookup-timing [COUNT [LOOKUPS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trove/hash.h"
#include "trove/trove.h"

namespace {

std::string key_of(int i) {
    return "f" + std::to_string(i) + ".pfb";
}

}  // namespace

int main(int argc, char **argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 250000;
    const int lookups = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (count <= 0 || lookups <= 0) {
        std::fprintf(stderr, "usage: lookup-timing [COUNT [LOOKUPS]]\n");
        return 2;
    }
    trv_initialize(argv[0], "lookup-timing");
    trove::hash_memory_require();
    trove::hash_table table = trove::hash_create(100003, 11);
    for (int i = 0; i < count; ++i) {
        trove::hash_insert(table, key_of(i), "/texmf/fonts/type1/public/");
    }
    size_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) {
        found += trove::hash_lookup(table, key_of(static_cast<int>((i * 7919LL) % count))).size();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%d lookups in a %d-entry table: %.1f ms (%.2f us each), %zu found\n", lookups,
                count, took.count(), took.count() * 1000 / lookups, found);
    return found == static_cast<size_t>(lookups) ? 0 : 1;
}
