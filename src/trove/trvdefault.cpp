// Default insertion: an empty element of a path stands for the path of the next lower source.
#include "trove/expand.h"

namespace trove {

std::string trv_insert_default(const std::optional<std::string> &path, std::string_view fallback) {
    if (!path) {
        return std::string(fallback);
    }
    const std::string &p = *path;
    if (!p.empty() && p.front() == ';') {
        return p == ";" ? std::string(fallback) : std::string(fallback) + p;
    }
    if (!p.empty() && p.back() == ';') {
        return p + std::string(fallback);
    }
    const std::size_t pair = p.find(";;");
    if (pair == p.npos) {
        return p;
    }
    return p.substr(0, pair + 1) + std::string(fallback) + p.substr(pair + 1);
}

}  // namespace trove
