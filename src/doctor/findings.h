// What the checks find: one line a check.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace doctor {

enum class outcome {
    ok,
    problem,
    /// The check could not be made here (a build that reads no font programs).
    skipped,
};

struct finding {
    outcome result;
    std::string text;  ///< without the outcome's word
};

using findings = std::vector<finding>;

/// "ok: TEXT", "problem: TEXT" or "skipped: TEXT".
std::string finding_line(const finding &found);
/// True when no finding is a problem.
bool all_well(const findings &found);
/// Writes one line a finding; with `quiet`, the problems only.
void print_findings(const findings &found, std::FILE *out, bool quiet);

}  // namespace doctor
