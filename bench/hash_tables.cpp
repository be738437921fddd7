// The shared tables under load: each operation takes and releases the lock, as it does once
// the library has started. The block is this benchmark's own (TROVE_SHM_NAME).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "trove/hash.h"
#include "trove/messages.h"

namespace {

using namespace trove;

std::vector<std::string> keys(int count) {
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i) {
        std::string key = "fonts/type1/public/f";
        key += std::to_string(i);
        key += ".pfb";
        all.push_back(key);
    }
    return all;
}

/// A database-sized table of `count` entries, made once per size.
hash_table filled_table(int count) {
    // The table's number follows from the size, so each size benchmarked here has a table of its
    // own: 1000 entries use table 10 and 100000 use table 11. A further size of 500 would also
    // pick 10 and be given the 1000-entry table if that was made first.
    int number = count <= 1000 ? 10 : 11;
    if (hash_table table = hash_get_table(number)) {
        return table;
    }
    hash_table table = hash_create(15991, number);
    for (const auto &key : keys(count)) {
        hash_insert(table, key, "/usr/share/texmf/fonts/type1/public/");
    }
    return table;
}

void lookup_hit(benchmark::State &state) {
    int count = static_cast<int>(state.range(0));
    hash_table table = filled_table(count);
    // The names are built before the timed loop, so it pays only for the lookup and for stepping
    // through them in turn.
    std::vector<std::string> wanted = keys(count);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash_lookup(table, wanted[i++ % wanted.size()]));
    }
}
BENCHMARK(lookup_hit)->Arg(1000)->Arg(100000);

void lookup_miss(benchmark::State &state) {
    hash_table table = filled_table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash_lookup(table, "no-such-file.tfm"));
    }
}
BENCHMARK(lookup_miss)->Arg(1000)->Arg(100000);

void insert(benchmark::State &state) {
    hash_table table = hash_create(15991, 60);
    std::vector<std::string> names = keys(50000);
    size_t i = 0;
    for (auto _ : state) {
        hash_insert(table, names[i++ % names.size()], "/some/directory/");
    }
}
// The count is fixed because each iteration inserts an entry; left free, the benchmark library
// would choose it by running time. With 50000 names, 200000 iterations pass through the list four
// times, so three quarters of the inserts repeat a name and value.
BENCHMARK(insert)->Iterations(200000);

void lock_and_release(benchmark::State &state) {
    for (auto _ : state) {
        hash_memory_lock(false);
        hash_memory_unlock();
    }
}
BENCHMARK(lock_and_release);

}  // namespace

int main(int argc, char **argv) {
    std::string name = "trv_bench_hash" + std::to_string(getpid());
    // Set before hash_memory_init, and with the process id in it, so that two runs at once do not
    // use one name.
    setenv("TROVE_SHM_NAME", name.c_str(), 1);
    trv_invocation_name = "bench_hash_tables";
    trv_program_name = "bench";
    hash_memory_init();
    hash_memory_init_done();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
