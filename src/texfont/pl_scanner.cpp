// Reading a property list character by character, with its line and column.
#include "texfont/pl_scanner.h"

#include <cstdio>

namespace metrix {
namespace {

// Turns the characters of a property list into names, strings and numbers, moving one position
// forward through the text. Characters are consumed through get(), which keeps the line count,
// while peek() yields a zero byte at the end so that most tests need no separate end check. The
// value readers take a form letter first and then its digits, and number_in() does the range check
// for the integer forms. Real numbers pass from real_value() to fix_value() to dimension(), each
// adding a stricter limit. Errors are thrown as pl_failure with a position.
constexpr int32_t sixteen_design_sizes = 1 << 24;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The zero byte counts as an end because peek() returns it when the text is used up.
bool ends_word(char c) {
    return is_blank(c) || c == '(' || c == ')' || c == '\0';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

int digit_in(char c, int base) {
    // The value 99 is above every base in use, so a character that is no digit fails the same test
    // as a digit too large for the base, such as 8 in octal.
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : 99;
    return d < base ? d : -1;
}

// A face code: weight M, B or L; slope R or I; expansion R, C or E.
int face_code(std::string_view w) {
    static constexpr std::string_view weights = "MBL", slopes = "RI", expansions = "RCE";
    if (w.size() != 3) {
        return -1;
    }
    size_t a = weights.find(upper(w[0])), b = slopes.find(upper(w[1]));
    size_t c = expansions.find(upper(w[2]));
    if (a == std::string_view::npos || b == std::string_view::npos || c == std::string_view::npos) {
        return -1;
    }
    // MRR gives 0, BIE gives 2 + 1 + 12 = 15, and the largest code, LIE, gives 4 + 1 + 12 = 17.
    return int(2 * a + b + 6 * c);
}

}  // namespace

std::string code_name(int code) {
    bool letter = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                  (code >= 'a' && code <= 'z');
    char text[16];
    std::snprintf(text, sizeof text, letter ? "C %c" : "O %o", letter ? code : unsigned(code));
    return text;
}

// There is no bounds check here: callers must know from at_end() or peek() that a character is
// left. Columns count bytes from line_start_, so a tab is one column.
char pl_scanner::get() {
    char c = text_[pos_++];
    if (c == '\n') {
        ++line_;
        line_start_ = pos_;
    }
    return c;
}

void pl_scanner::skip_blanks() {
    while (!at_end() && is_blank(peek())) {
        get();
    }
}

std::string pl_scanner::name() {
    std::string n;
    while (!at_end() && !ends_word(peek())) {
        n.push_back(upper(get()));
    }
    return n;
}

std::string pl_scanner::word() {
    skip_blanks();
    std::string w;
    while (!at_end() && !ends_word(peek())) {
        w.push_back(get());
    }
    return w;
}

std::string pl_scanner::string_value() {
    skip_blanks();
    std::string s;
    int depth = 0;
    // A closing parenthesis ends the text only at depth 0. From "a(b)c)" this returns "a(b)c" and
    // leaves the last parenthesis for close().
    while (!at_end() && (peek() != ')' || depth > 0)) {
        depth += peek() == '(' ? 1 : peek() == ')' ? -1 : 0;
        s.push_back(get());
    }
    return s;
}

void pl_scanner::skip_property() {
    string_value();
    close("COMMENT");
}

void pl_scanner::close(std::string_view name) {
    skip_blanks();
    if (peek() != ')') {
        fail("expected \")\" to end " + std::string(name));
    }
    get();
}

uint64_t pl_scanner::number_in(char form, uint64_t limit, const char *what) {
    skip_blanks();
    pl_position at = position();
    std::string w = word();
    int base = form == 'D' ? 10 : form == 'O' ? 8 : 16;
    const char *kind = form == 'D' ? "decimal" : form == 'O' ? "octal" : "hexadecimal";
    uint64_t v = 0;
    for (char c : w) {
        int d = digit_in(c, base);
        if (d < 0) {
            throw pl_failure{at, std::string("expected the ") + kind + " digits of " + what};
        }
        // This cannot overflow: v is at most the limit, which is below 2^32 for all callers, and
        // one more digit in base 16 still fits 64 bits.
        v = v * uint64_t(base) + uint64_t(d);
        if (v > limit) {
            throw pl_failure{at, std::string(what) + " " + form + " " + w + " is more than " +
                                     std::to_string(limit)};
        }
    }
    // With no digits the loop above never runs, so without this test a missing number would read
    // as 0.
    if (w.empty()) {
        throw pl_failure{at, std::string("expected the ") + kind + " digits of " + what};
    }
    return v;
}

int pl_scanner::byte_value() {
    skip_blanks();
    char form = upper(at_end() ? '\0' : get());
    if (form == 'C') {
        skip_blanks();
        char c = peek();
        // Bytes above 127 are refused whether char is signed or not: they are either negative or
        // greater than '~'. The zero byte of peek() at the end fails here too.
        if (c <= ' ' || c > '~' || c == '(' || c == ')') {
            fail("expected a printable ASCII character other than a parenthesis after C");
        }
        get();
        return static_cast<unsigned char>(c);
    }
    if (form == 'F') {
        skip_blanks();
        pl_position at = position();
        int face = face_code(word());
        if (face < 0) {
            throw pl_failure{at, "expected a face code such as MRR or BIE after F"};
        }
        return face;
    }
    if (form != 'D' && form != 'O' && form != 'H') {
        fail("expected a character code: C, D, F, H or O and its value");
    }
    return int(number_in(form, 255, "a character code"));
}

int32_t pl_scanner::integer_value(const char *what) {
    skip_blanks();
    char form = upper(at_end() ? '\0' : get());
    if (form != 'D' && form != 'O' && form != 'H') {
        fail(std::string("expected ") + what + ": D, H or O and its value");
    }
    return int32_t(number_in(form, INT32_MAX, what));
}

uint32_t pl_scanner::four_bytes() {
    skip_blanks();
    char form = upper(at_end() ? '\0' : get());
    if (form != 'D' && form != 'O' && form != 'H') {
        fail("expected a 32-bit value: D, H or O and its value");
    }
    return uint32_t(number_in(form, UINT32_MAX, "a 32-bit value"));
}

decimal pl_scanner::real_value() {
    skip_blanks();
    char form = upper(at_end() ? '\0' : get());
    if (form != 'R' && form != 'D') {
        fail("expected a real number: R or D and its value");
    }
    skip_blanks();
    pl_position at = position();
    std::optional<decimal> d = parse_decimal(word());
    // D takes whole numbers only, so D 10 passes and D 1.5 is refused for its one decimal place.
    if (!d || (form == 'D' && d->places != 0)) {
        throw pl_failure{at, form == 'D' ? "expected a decimal integer after D"
                                         : "expected a real number of at most 18 digits after R"};
    }
    return *d;
}

int32_t pl_scanner::fix_value(decimal units) {
    skip_blanks();
    // Taken before the form letter is read, so a range error points at the start of the whole
    // value.
    pl_position at = position();
    std::optional<int32_t> fix = printed_fix_word(real_value(), units);
    if (!fix) {
        throw pl_failure{at, "real number too large: it must be below 2048 design sizes"};
    }
    return *fix;
}

int32_t pl_scanner::dimension(decimal units) {
    skip_blanks();
    pl_position at = position();
    int32_t fix = fix_value(units);
    // A fix_word has 20 fraction bits, so 16 is 16 * 2^20 = 2^24. Both signs are refused from
    // exactly 16 on.
    if (fix <= -sixteen_design_sizes || fix >= sixteen_design_sizes) {
        throw pl_failure{at, "a value of 16 design sizes or more, which TeX does not accept"};
    }
    return fix;
}

}  // namespace metrix
