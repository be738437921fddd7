// The table directory of an OpenType or TrueType font file, read from its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace metrix {

/// What looking for a table found.
struct sfnt_table_lookup {
    bool found = false;
    std::span<const uint8_t> bytes;  ///< the table, when found
    std::string error;               ///< the directory or the table's place is damaged
};

/// The table `tag` of the font file `font`; an entry that points outside the file is an error.
sfnt_table_lookup find_sfnt_table(std::span<const uint8_t> font, const char (&tag)[5]);

}  // namespace metrix
