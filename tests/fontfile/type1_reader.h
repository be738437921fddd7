// A strict reader of the PFB files we write, for the tests: the segments must be exactly
// three (text, binary, text) and the end marker, the eexec part and every charstring must
// decrypt, and the charstrings are shown as their numbers and operator names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct type1_program {
    std::string clear_text;                          ///< the first segment
    std::string private_text;                        ///< the eexec part, decrypted
    std::vector<std::string> subrs;                  ///< decrypted, as text
    std::map<std::string, std::string> charstrings;  ///< decrypted, as text
};

/// The program read from `pfb`, or none with `error` set.
std::optional<type1_program> read_type1_program(const std::string &pfb, std::string &error);

/// A Type 1 charstring (decrypted, lenIV bytes removed) as text: "0 500 hsbw 10 20 rmoveto".
std::string charstring_text(const std::string &plain);

}  // namespace test_support
