#include "trove/pathsearch.h"

namespace trove {

bool first_search = true;

std::optional<std::string> trv_search_first(std::string_view, std::string_view, bool) {
    return std::nullopt;
}
std::vector<std::string> trv_search_all(std::string_view, std::string_view) {
    return {};
}
std::optional<std::string> trv_file_readable(std::string &) {
    return std::nullopt;
}
bool trv_tex_hush(std::string_view) {
    return false;
}
void trv_reset_search_state() {
    first_search = true;
}

}  // namespace trove
