#include "trove/expand.h"

namespace trove {

std::string trv_expand_variables(std::string_view text) {
    return std::string(text);
}

std::string trv_insert_default(const std::optional<std::string> &path, std::string_view fallback) {
    return path ? *path : std::string(fallback);
}

std::string trv_expand_path(std::string_view path) {
    return std::string(path);
}

std::string trv_expand_tilde(std::string_view name) {
    return std::string(name);
}

std::string trv_expand_name(std::string_view name) {
    return std::string(name);
}

}  // namespace trove
