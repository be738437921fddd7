// texmf.cnf lines: the input is the one configuration file, read by the first lookup; then
// the names it defines are looked up and expanded, as values and as search paths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library.h"
#include "memory_file.h"
#include "trove/expand.h"
#include "trove/variable.h"

namespace {

/// The name a line defines, roughly as the reader cuts it; enough to look it up.
std::string defined_name(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    size_t end = line.find_first_of(" \t=.", start);
    return std::string(line.substr(start, end - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_library();
    fuzz::fresh_tables();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzz::write_tree_file("cnf/texmf.cnf", text);
    fuzz::run_library([&] {
        int lookups = 0;
        for (std::string_view line : fuzz::split_lines(text)) {
            std::string name = defined_name(line);
            if (name.empty() || ++lookups > 8)
                continue;
            (void)trove::trv_variable_value(name);
            (void)trove::trv_expand_path("$" + name);
        }
    });
    return 0;
}
