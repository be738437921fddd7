#include "trove/cnf.h"

namespace trove {

bool cnf_reading = false;

std::optional<std::string> trv_cnf_value(std::string_view) {
    return std::nullopt;
}

}  // namespace trove
