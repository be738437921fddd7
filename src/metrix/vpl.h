// The VPL writer: the virtual font in the output encoding, drawn from the raw font (and,
// for small capitals, from a scaled copy of it), with all ligatures and kerns.
#pragma once

#include <cstdint>

#include "metrix/model.h"

namespace metrix {

/// The height written for `x`: for a one-letter name, the height of its accented form less
/// the accent's height plus the x-height when such a pair exists, else its own height.
int64_t vpl_height(const adobe_char &x);

}  // namespace metrix
