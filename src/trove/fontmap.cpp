// Until texfonts.map files are read, no name has an alias.
#include "trove/fontmap.h"

namespace trove {

std::optional<std::vector<std::string>> trv_font_alias_lookup(std::string_view) {
    return std::nullopt;
}

}  // namespace trove
