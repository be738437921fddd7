// The characters of a property list as the parser reads them: blanks, parentheses, names,
// the numbers in their forms (C, D, F, H, O, R) and strings, each known by line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texfont/virtual_font.h"

namespace metrix {

struct pl_position {
    int line = 1, column = 1;
};

enum class pl_kind {
    pl,   ///< a PL file: no VTITLE, MAPFONT or MAP
    vpl,  ///< a VPL file
};

struct pl_message {
    pl_position at;
    std::string text;
};

/// What the parser throws at the first fatal error; caught at its interface.
struct pl_failure {
    pl_position at;
    std::string text;
};

class pl_scanner {
  public:
    explicit pl_scanner(std::string_view text) : text_(text) {}

    pl_position position() const { return {line_, int(pos_ - line_start_) + 1}; }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    char get();
    void skip_blanks();
    [[noreturn]] void fail(std::string text) const {
        throw pl_failure{position(), std::move(text)};
    }

    /// The name after "(": letters and signs up to a blank or parenthesis, in upper case.
    std::string name();
    /// The run of characters up to a blank or parenthesis, after blanks.
    std::string word();
    /// The text up to the parenthesis that closes the current property (blanks after the name
    /// skipped), which is not read; inner parentheses must pair.
    std::string string_value();
    /// Skips to and over the parenthesis that closes the current property.
    void skip_property();
    /// Skips blanks and reads the ")" that ends the property `name`.
    void close(std::string_view name);

    /// A character code or other byte: C x, D n, F face, H n or O n.
    int byte_value();
    /// A non-negative number below 2^31 (a font number, a header index): D, H or O.
    int32_t integer_value(const char *what);
    /// A 32-bit word: D, H or O.
    uint32_t four_bytes();
    /// A real number: R or D and its value.
    decimal real_value();
    /// A real number in `units` per design size, as a fix_word.
    int32_t fix_value(decimal units);
    /// The same, refused at 16 design sizes or more, which TeX does not load.
    int32_t dimension(decimal units);

  private:
    uint64_t number_in(char form, uint64_t limit, const char *what);

    std::string_view text_;
    size_t pos_ = 0;
    size_t line_start_ = 0;
    int line_ = 1;
};

/// A code as the VPL writer writes it: "C A" for a letter or digit, else "O 301".
std::string code_name(int code);

}  // namespace metrix
