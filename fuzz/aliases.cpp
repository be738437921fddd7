// The aliases database: the input is one aliases file, read into a fresh table; then the
// first words of its lines are looked up.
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
        trove::hash_table table =
            trove::hash_create(trove::alias_table_buckets, trove::TRV_HASH_ALIAS_DB);
        trove::read_alias_file(table, file.name());
        int lookups = 0;
        for (std::string_view line : fuzz::split_lines(text)) {
            std::string_view word = line.substr(0, line.find_first_of(" \t"));
            if (!word.empty() && ++lookups <= 16)
                (void)trove::hash_lookup(table, word);
        }
    });
    return 0;
}
