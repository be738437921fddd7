// Output codes of the virtual font: which character stands at which code of the output
// encoding, and the chains of characters placed at several codes.
#pragma once

#include <vector>

#include "metrix/model.h"

namespace metrix {

/// The output codes of `ch` in chain order: its tex_code, then along next_code until -1.
/// Empty for a character without a code.
std::vector<int> codes_of(const adobe_char &ch);

/// True when `code` is a code of the raw font, that is of the TFM file.
bool is_raw_code(int code);

}  // namespace metrix
