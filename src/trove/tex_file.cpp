#include "trove/tex_file.h"

namespace trove {

trv_format_info trv_format_table[TRV_FMT_LAST];

const std::string &trv_init_format(trv_file_format format) {
    auto &info = trv_format_table[format];
    if (!info.path)
        info.path = ".";
    return *info.path;
}

std::optional<std::string> trv_find_file(std::string_view, trv_file_format, bool) {
    return std::nullopt;
}

std::FILE *trv_open_file(const char *, trv_file_format) {
    return nullptr;
}

std::optional<std::string> trv_generate_file(trv_file_format, std::string_view) {
    return std::nullopt;
}

}  // namespace trove
