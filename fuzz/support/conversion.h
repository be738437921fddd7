// Whole conversions held in memory: an AFM text, an encoding text and a set of options in,
// TFM and VPL files in memory out, many conversions in one process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

/// The option sets that take the converter down different paths, as bits of one byte.
enum conversion_flags : uint8_t {
    plain_vpl = 1,       ///< -v
    smallcaps_vpl = 2,   ///< -V; with plain_vpl as well: -V -F (the VF and its TFM too)
    octal_codes = 4,     ///< -O
    only_encoded = 8,    ///< -u
    extended = 16,       ///< -e 1.25
    slanted = 32,        ///< -s 0.2
    ps_encoding = 64,    ///< -p (with out_encoding: -T)
    out_encoding = 128,  ///< -t
};

/// What a conversion wrote.
struct conversion_result {
    bool completed = false;  ///< false when it stopped at a fatal message
    std::string tfm;
    std::string vpl;
    std::string vf;
    std::string vf_tfm;
};

/// Runs one conversion of `afm` with `encoding` as the file of -p, -t or -T. Aborts when a
/// completed conversion wrote a TFM file (raw or virtual) whose header words disagree with
/// its length, or with a dimension of 16 or more in magnitude.
conversion_result convert_in_memory(uint8_t flags, std::string_view afm, std::string_view encoding);

}  // namespace fuzz
