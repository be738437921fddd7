// A PDF file built in memory: numbered objects, streams compressed with zlib, the
// cross-reference table and the trailer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

class pdf_document {
  public:
    /// A new object number, for objects that refer to each other before they are written.
    int reserve();
    /// Object `number` is `body` ("<< ... >>", "[ ... ]", a number).
    void add(int number, std::string body);
    /// Object `number` is a stream: `entries` are its dictionary's entries besides /Length
    /// and /Filter, `data` its bytes, compressed with zlib when `compress` is set.
    void add_stream(int number, std::string_view entries, std::span<const uint8_t> data,
                    bool compress = true);
    void add_stream(int number, std::string_view entries, std::string_view data,
                    bool compress = true);
    /// The file needs at least version 1.`minor` (an OpenType font program needs 1.6).
    void require_version(int minor);
    /// The whole file, with `root` as the catalogue and `info` (0: none) as the document
    /// information. Every reserved object must have been added.
    std::vector<uint8_t> finish(int root, int info) const;

  private:
    std::vector<std::string> bodies_;  // by object number - 1
    int minor_ = 4;
};

/// `text` as a literal string, parentheses and backslashes escaped, other bytes as they are
/// except control characters, which are written in octal.
std::string pdf_string(std::string_view text);
/// `name` as a name object ("/Name"), with "#xx" for the bytes a name may not hold.
std::string pdf_name(std::string_view name);
/// `value` with at most `places` decimals, no trailing zeros, no exponent.
std::string pdf_number(double value, int places = 3);

}  // namespace metrix
