// The VPL writer: the virtual font in the output encoding, drawn from the raw font (and,
// for small capitals, from a scaled copy of it), with all ligatures and kerns.
#pragma once

#include <cstdint>
#include <string_view>

#include "metrix/model.h"
#include "texfont/vpl_listener.h"

namespace metrix {

/// The height written for `x`: for a one-letter name, the height of its accented form less
/// the accent's height plus the x-height when such a pair exists, else its own height.
int64_t vpl_height(const adobe_char &x);

/// The listener of the next write_vpl calls; none (nullptr) by default.
void set_vpl_listener(vpl_listener *listener);

}  // namespace metrix
