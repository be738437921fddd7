// The whole conversion: the first byte chooses the options (conversion_flags), the bytes up
// to the first NUL after it are the AFM file and the rest is the encoding file.
#include <cstddef>
#include <cstdint>

#include "conversion.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::vector<std::string_view> parts = fuzz::split_parts(input, 2);
    fuzz::convert_in_memory(data[0], parts[0], parts.size() > 1 ? parts[1] : "");
    return 0;
}
