// The proof: a PDF specimen of TeX fonts as TeX sets them and a driver prints them.
#pragma once

#include <string>
#include <vector>

namespace metrix {

/// Writes the proof of the TeX fonts `names` to the PDF file `out`: per font a header, the
/// chart of its 256 codes and sample lines at 10 and 24 points. Warnings go to standard
/// error; a font whose TFM file is not found, or a file that cannot be written, ends the
/// program with status 1. Returns the exit status.
int write_proof(const std::string &out, const std::vector<std::string> &names);

}  // namespace metrix
