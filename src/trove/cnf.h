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
/// Forgets that the configuration was loaded, so that the next lookup loads it again (into
/// a new block): a process that reads many configurations (a fuzz target) calls it between
/// them.
void trv_cnf_forget();

}  // namespace trove
