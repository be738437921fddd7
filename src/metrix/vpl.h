// The VPL writer: the virtual font in the output encoding, drawn from the raw font (and,
// for small capitals, from a scaled copy of it), with all ligatures and kerns.
#pragma once

#include <cstdint>
#include <string_view>

#include "metrix/model.h"

namespace metrix {

/// The height written for `x`: for a one-letter name, the height of its accented form less
/// the accent's height plus the x-height when such a pair exists, else its own height.
int64_t vpl_height(const adobe_char &x);

/// Receives every item of the VPL file as it is written, with its text exactly as printed, so
/// that other outputs can describe the same font with the same (rounded) values.
class vpl_listener {
  public:
    virtual ~vpl_listener() = default;
    /// A group opens: `head` is its text after "(", e.g. "CHARACTER C A" or "MAP".
    virtual void open(std::string_view head) = 0;
    /// One whole property line, e.g. "(KRN O 40 R -80) (comment space)".
    virtual void property(std::string_view text) = 0;
    virtual void close() = 0;
};

/// The listener of the next write_vpl calls; none (nullptr) by default.
void set_vpl_listener(vpl_listener *listener);

}  // namespace metrix
