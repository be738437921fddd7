// Database matching: the input is a file name as an ls-R records it, a NUL and a path
// element as texmf.cnf writes it (with "//" for any depth); the file is tested against it.
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "trove/db_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string_view> parts = fuzz::split_parts(input, 2);
    if (parts.size() < 2)
        return 0;
    (void)trove::match(parts[0], parts[1]);
    (void)trove::has_hidden_component(parts[0]);
    return 0;
}
