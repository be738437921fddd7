// Property lists both ways: a VPL or PL file compiled into a VF and TFM file or a TFM file, and
// a TFM or VF file shown as its property list.
#pragma once

namespace metrix {

/// Whether the first argument names a property-list file to compile (ends in ".vpl" or
/// ".pl") or asks for --show.
bool is_property_list_call(int argc, char **argv);

/// metrix FILE.vpl [OUT] writes OUT.vf and OUT.tfm, metrix FILE.pl [OUT] writes OUT.tfm
/// (OUT: FILE's name without directory and suffix); metrix --show FILE.tfm|FILE.vf prints the
/// property list. Returns the exit status; fatal errors end the program with nothing written.
int run_property_list_call(int argc, char **argv);

}  // namespace metrix
