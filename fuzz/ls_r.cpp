// ls-R databases: the input is one ls-R file, read into a fresh table; then the names it
// lists are looked up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library.h"
#include "memory_file.h"
#include "trove/db_internal.h"
#include "trove/hash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_library();
    fuzz::fresh_tables();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzz::memory_file file(text);
    fuzz::run_library([&] {
        trove::hash_table table = trove::hash_create(trove::db_table_buckets, trove::TRV_HASH_DB);
        trove::read_ls_r_file(table, file.name());
        int lookups = 0;
        for (std::string_view line : fuzz::split_lines(text)) {
            if (!line.empty() && line.back() != ':' && ++lookups <= 16)
                (void)trove::hash_lookup(table, line);
        }
    });
    return 0;
}
