// A family in the user's tree: the staged conversions and the family's LaTeX files installed
// in TDS places, all or nothing, with a manifest that lets --uninstall remove exactly them.
#pragma once

#include <string>
#include <vector>

#include "family/plan.h"

namespace metrix::family {

/// The manifest of FAMILY below the tree.
std::string manifest_name(const std::string &family);

/// Installs the files of the staged trees (the font's own directories become the family's),
/// the .fd files, the package and the manifest, merges the staged map lines into the tree's
/// map file, removes what an earlier install of the family wrote and this one does not, and
/// writes the tree's ls-R afresh.
void install_family(const family_plan &plan, const std::vector<std::string> &staged);

/// Removes what the manifest of FAMILY lists (files that another family's manifest lists
/// too stay) and its map lines, then writes the tree's ls-R afresh. Fatal when the tree has
/// no such manifest.
void uninstall_family(const std::string &family);

}  // namespace metrix::family
