// The command line: options, output file names, usage and version texts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "metrix/file_names.h"

namespace metrix {

void write_usage(std::FILE *stream);
void write_version(std::FILE *stream);

/// Fills `options` from the arguments, creates the VPL files, finds and opens the AFM file and
/// creates the TFM file. Returns the AFM stream.
std::FILE *parse_args(int argc, char **argv);

}  // namespace metrix
