// texfonts.map aliases: the input's first part (up to a NUL) is texfonts.map, the second a
// file it may include as "more.map"; the first lookup reads them, then the names the lines
// hold are looked up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library.h"
#include "memory_file.h"
#include "trove/fontmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_library();
    fuzz::fresh_tables();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string_view> parts = fuzz::split_parts(input, 2);
    fuzz::write_tree_file("map/texfonts.map", parts[0]);
    fuzz::write_tree_file("map/more.map", parts.size() > 1 ? parts[1] : "");
    fuzz::run_library([&] {
        (void)trove::trv_font_alias_lookup("none.tfm");
        int lookups = 0;
        for (std::string_view line : fuzz::split_lines(input)) {
            size_t blank = line.find_first_of(" \t");
            if (blank == std::string_view::npos || ++lookups > 8)
                continue;
            std::string alias(line.substr(blank + 1, line.find_first_of(" \t%", blank + 1)));
            (void)trove::trv_font_alias_lookup(alias);
            (void)trove::trv_font_alias_lookup(alias + ".tfm");
        }
    });
    return 0;
}
