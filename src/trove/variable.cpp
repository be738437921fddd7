// A variable's value: NAME_<program> or NAME from the environment, else texmf.cnf, expanded.
#include "trove/variable.h"

#include "platform/environment.h"
#include "trove/cnf.h"
#include "trove/expand.h"
#include "trove/messages.h"

namespace trove {

namespace {

/// An empty environment value does not hide the configuration's.
std::optional<std::string> non_empty_env(const std::string &name) {
    auto value = platform::get_env(name.c_str());
    if (value && value->empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> raw_value(std::string_view name) {
    std::string plain(name);
    if (auto value = non_empty_env(plain + "_" + trv_program_name))
        return value;
    if (auto value = non_empty_env(plain))
        return value;
    return trv_cnf_value(name);
}

}  // namespace

std::optional<std::string> trv_variable_value(std::string_view name) {
    TRV_ASSERT("variable", !trv_program_name.empty());
    auto value = raw_value(name);
    if (value)
        value = trv_expand_variables(*value);
    if (trv_debugging(TRV_DEBUG_VARS)) {
        std::string shown(name);
        trv_trace("variable: %s = %s\n", shown.c_str(), value ? value->c_str() : "(nil)");
    }
    return value;
}

}  // namespace trove
