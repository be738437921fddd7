// The names of the converter's inputs and outputs as typed: suffixes and base names.
#pragma once

#include <string>
#include <string_view>

namespace metrix {

/// A name has a suffix when it holds a full stop with no slash or backslash after the last one.
bool has_suffix(std::string_view name);
/// The TFM name used when none is given: the AFM name as typed, or for a URL its last
/// component (in the current directory).
std::string default_tfm_name(const std::string &afm_name);
/// The TFM name without directory and without its ".tfm".
std::string output_base_of(std::string_view tfm_name);

}  // namespace metrix
