// The items of a virtual property list, as a writer or a reader of one produces them.
#pragma once

#include <string_view>

namespace metrix {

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

}  // namespace metrix
