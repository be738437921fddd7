// The conversions of a family, each run by the converter program in a child process that
// installs into a tree of its own below a staging directory. The converter ends its process
// at the first fatal error and keeps its state in globals, so one process a conversion is the
// sound way to run many; the staged trees are committed into the user's tree only when every
// conversion succeeded.
#pragma once

#include <string>
#include <vector>

#include "family/plan.h"

namespace metrix::family {

/// A new directory for this run's staged files, removed with everything in it when the
/// process ends. Fatal when none can be made.
const std::string &staging_directory();

/// The converter program: "metrix" beside this program.
std::string converter_program();

/// Whether the converter program takes OpenType features (-f): its --help tells.
bool converter_reads_features();

/// Runs every conversion of the plan. The encoding files are written into the staging
/// directory, which is each child's working directory; the child of conversion N installs
/// into STAGE/tree-N with the user's trees searched after it. A failed conversion is fatal,
/// after its messages. Returns the staged trees, in the plan's order.
std::vector<std::string> run_conversions(const family_plan &plan);

}  // namespace metrix::family
