// A TFM file as a PL file, and a VF file with its TFM file as a VPL file: text that the
// property-list parser reads back into the same bytes.
#pragma once

#include <optional>
#include <string>

#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

namespace metrix {

/// The property list of `tfm`, or of the virtual font `vf` whose TFM file it is. Values are
/// in design sizes, each with the fewest decimals that give its fix_word back. None, with
/// `error` set, for what the property-list syntax cannot say or the two files disagree on.
std::optional<std::string> property_list_text(const tfm_file &tfm, const vf_file *vf,
                                              std::string &error);

/// The shortest decimal text of a fix_word that reads back as the same fix_word: "10.0",
/// "-0.0763321".
std::string fix_word_text(int32_t fix);

}  // namespace metrix
