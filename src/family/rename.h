// Fonts whose licence reserves their names (the OFL's Reserved Font Name) installed under
// PSNAME-SUFFIX, as the licence asks of modified versions: the Type 1 program's FontName, its
// file name and the map lines that name either.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace metrix::family {

/// A Type 1 program (PFB segments, else PFA text) with `/FontName /OLD` made `/FontName
/// /NEW`; none when the program has no such FontName.
std::optional<std::string> renamed_type1(const std::string &program, const std::string &old_name,
                                         const std::string &new_name);

/// Renames the font OLD to NEW among the files to install (by their place in the tree) and
/// the map lines: the Type 1 programs OLD.pfb, OLD.pfa, OLD.t1 become NEW.* with the new
/// FontName, and the map lines name NEW and its program. Returns the programs it could not
/// rename (an OpenType or TrueType file keeps its names).
std::vector<std::string> rename_font(std::map<std::string, std::string> &files,
                                     std::vector<std::string> &map_lines,
                                     const std::string &old_name, const std::string &new_name);

}  // namespace metrix::family
