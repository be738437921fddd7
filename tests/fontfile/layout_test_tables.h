// What the tests of the layout-table readers share: tables of the test fonts, tables written
// here as 16-bit words and patched, cases of damaged fields, and how the readers' results
// print.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "files.h"
#include "fontfile/gsub_liga.h"

namespace metrix {

inline void PrintTo(const glyph_ligature &l, std::ostream *os) {
    *os << "{" << l.first << ", " << l.second << ", " << l.ligature << "}";
}

}  // namespace metrix

namespace layout_test {

using bytes = std::vector<uint8_t>;

/// A table that make_test_fonts.py wrote alone.
inline bytes table_file(const std::string &name) {
    std::string text = test_support::read_file(std::string(TROVE_TEST_FONT_DIR) + "/" + name);
    return bytes(text.begin(), text.end());
}

/// A table from 16-bit words, big-endian.
inline bytes words(std::initializer_list<int> values) {
    bytes out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return out;
}

/// The table with the 16-bit field at `at` set to `value`.
inline bytes patched(bytes table, size_t at, int value) {
    table[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
    table[at + 1] = static_cast<uint8_t>(value & 0xFF);
    return table;
}

/// A case of a table damaged in one 16-bit field, with the fault its reader tells.
struct field_damage {
    const char *what;
    size_t at;  // of the field
    int value;
    const char *failure;
};

inline void PrintTo(const field_damage &c, std::ostream *os) {
    *os << c.what;
}

}  // namespace layout_test
