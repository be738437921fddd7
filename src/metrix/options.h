// The command line: options, output file names, usage and version texts.
#pragma once

#include <cstdio>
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

void write_usage(std::FILE *stream);
void write_version(std::FILE *stream);

/// Fills `options` from the arguments, creates the VPL files, finds and opens the AFM file and
/// creates the TFM file. Returns the AFM stream.
std::FILE *parse_args(int argc, char **argv);

}  // namespace metrix
