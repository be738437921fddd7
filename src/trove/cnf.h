// The configuration table (module cnf): every texmf.cnf along the TEXMFCNF path, read once
// into the shared table TRV_HASH_CNF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trove {

/// True while the configuration files are being read; lookups then answer none.
extern bool cnf_reading;

/// The first definition of name in texmf.cnf, the program-qualified one first; as written.
/// The first call of the process loads the configuration and then the databases.
std::optional<std::string> trv_cnf_value(std::string_view name);

}  // namespace trove
