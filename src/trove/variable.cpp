#include "trove/variable.h"

namespace trove {

std::optional<std::string> trv_variable_value(std::string_view) {
    return std::nullopt;
}

}  // namespace trove
