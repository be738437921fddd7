// Findings.
#include "doctor/findings.h"

#include <algorithm>

namespace doctor {

// Any outcome other than ok or problem falls through to "skipped: ", so a new value of the enum
// would print under that word.
std::string finding_line(const finding &found) {
    const char *word = found.result == outcome::ok        ? "ok: "
                       : found.result == outcome::problem ? "problem: "
                                                          : "skipped: ";
    return word + found.text;
}

// A skipped check counts as well, and so does an empty list.
bool all_well(const findings &found) {
    return std::none_of(found.begin(), found.end(),
                        [](const finding &f) { return f.result == outcome::problem; });
}

void print_findings(const findings &found, std::FILE *out, bool quiet) {
    for (const finding &f : found) {
        // With quiet, both the ok and the skipped lines are dropped.
        if (!quiet || f.result == outcome::problem)
            std::fprintf(out, "%s\n", finding_line(f).c_str());
    }
}

}  // namespace doctor
