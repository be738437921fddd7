// The AFM reader, the converter's message routine and the shared line and token machinery.
#include "metrix/afm.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "trove/trove.h"

namespace metrix {

std::array<char, line_capacity + line_padding> line_buffer{};
std::string line_record;
int scan_pos = no_scan;
std::FILE *input_stream = nullptr;

// ---- messages and numbers ---------------------------------------------------------------------

void (*conv_fatal_hook)() = nullptr;

void conv_error(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    if (!line_record.empty()) {
        std::fprintf(stderr, "%s\n", line_record.c_str());
        int blanks = scan_pos == no_scan ? 0 : scan_pos;
        std::fprintf(stderr, "%*s^\n", blanks, "");
    }
    if (!message.empty() && message[0] == '!') {
        if (conv_fatal_hook != nullptr)
            conv_fatal_hook();
        // The output module's exit handler removes the unfinished output files.
        std::fflush(stdout);
        std::exit(1);
    }
}

namespace {

int scaled_and_slanted(int x, int y) {
    double v = x * static_cast<double>(options.efactor) + y * static_cast<double>(options.slant);
    double rounded = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    // NaN fails both comparisons and is refused with the huge values.
    if (!(rounded >= INT_MIN && rounded <= INT_MAX)) {
        conv_error("! transformed value out of range; check the -e and -s factors");
    }
    return static_cast<int>(rounded);
}

}  // namespace

int transform(int x, int y) {
    // The factors of most conversions leave every value as it is.
    if (options.efactor == 1.0f && options.slant == 0.0f)
        return x;
    return scaled_and_slanted(x, y);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int> parse_int(std::string_view text, bool &out_of_range) {
    out_of_range = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !is_digit(text[i]))
        return {};
    int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT_MAX} + 1)
            out_of_range = true;
        if (out_of_range)
            value = int64_t{INT_MAX} + 2;  // keeps the loop from overflowing
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX) {
        out_of_range = true;
        return {};
    }
    return static_cast<int>(value);
}

namespace {

size_t skip_digits(std::string_view text, size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Length of the decimal real at the start of text: sign, digits, point, digits, exponent.
size_t decimal_real_length(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t int_end = skip_digits(text, i);
    bool digits = int_end > i;
    size_t end = int_end;
    if (end < text.size() && text[end] == '.') {
        end = skip_digits(text, end + 1);
        digits = digits || end > int_end + 1;
    }
    if (!digits)
        return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        size_t e_end = skip_digits(text, e);
        if (e_end > e)
            end = e_end;
    }
    return end;
}

}  // namespace

std::optional<float> parse_real(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    size_t length = decimal_real_length(text);
    if (length == 0)
        return {};
    std::string number(text.substr(0, length));
    errno = 0;
    float value = std::strtof(number.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value))
        return {};
    return value;
}

// ---- lines and tokens -------------------------------------------------------------------------

namespace {

// The input is read in large blocks rather than a character at a time: the lines of a large
// AFM file are the bulk of a conversion's work. Carriage returns and zero bytes are rare, so
// their next positions are found once per block instead of once per line.
class line_source {
  public:
    void reset(std::FILE *stream) {
        stream_ = stream;
        pos_ = end_ = 0;
        at_end_ = false;
        next_cr_ = next_zero_ = 0;
    }
    std::FILE *stream() const { return stream_; }

    /// Copies the next line into line_buffer and returns its length with the terminator, 0 at
    /// the end of input; -1 (with the first max_line_chars copied) when it is too long.
    /// `shown` is the part before any zero byte, the line as every later step sees it.
    int next_line(size_t &shown) {
        // A whole line with its CR LF, so that the terminator is seen without another read.
        fill(max_line_chars + 2);
        int length = line_length();
        size_t copied = length < 0 ? size_t{max_line_chars} : static_cast<size_t>(length);
        // Most lines are short: a copy of a fixed size is a few instructions, not a call.
        if (copied <= short_line && pos_ + short_line <= bytes_.size()) {
            std::memcpy(line_buffer.data(), bytes_.data() + pos_, short_line);
        } else {
            std::memcpy(line_buffer.data(), bytes_.data() + pos_, copied);
        }
        line_buffer[copied] = '\0';
        if (next_zero_ < pos_ + copied) {
            shown = next_zero_ - pos_;
        } else {
            shown = copied;
        }
        if (length > 0)
            advance(copied);
        return length;
    }

  private:
    static constexpr size_t block = size_t{1} << 16;
    static constexpr size_t short_line = 64;

    size_t find(char c, size_t from) const {
        const void *at = std::memchr(bytes_.data() + from, c, end_ - from);
        return at ? static_cast<size_t>(static_cast<const char *>(at) - bytes_.data()) : end_;
    }

    // Makes `want` bytes available after pos_, or all that is left of the input.
    void fill(size_t want) {
        if (end_ - pos_ >= want || at_end_)
            return;
        std::memmove(bytes_.data(), bytes_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        while (end_ < want && !at_end_) {
            size_t n = std::fread(bytes_.data() + end_, 1, bytes_.size() - end_, stream_);
            end_ += n;
            at_end_ = n == 0;
        }
        next_cr_ = find('\r', 0);
        next_zero_ = find('\0', 0);
    }

    void advance(size_t length) {
        pos_ += length;
        if (next_cr_ < pos_)
            next_cr_ = find('\r', pos_);
        if (next_zero_ < pos_)
            next_zero_ = find('\0', pos_);
    }

    // The length of the line at pos_ with its terminator (CR, LF or CR LF), or of all that is
    // left when none comes; -1 when more than max_line_chars come before the terminator.
    int line_length() const {
        const char *p = bytes_.data() + pos_;
        size_t avail = end_ - pos_;
        size_t limit = std::min(avail, size_t{max_line_chars});
        const void *lf = std::memchr(p, '\n', limit);
        size_t n = lf ? static_cast<size_t>(static_cast<const char *>(lf) - p) : limit;
        n = std::min(n, next_cr_ - pos_);
        if (n == limit)
            return avail > limit ? -1 : static_cast<int>(n);
        if (p[n] == '\r' && n + 1 < avail && p[n + 1] == '\n')
            ++n;
        return static_cast<int>(n + 1);
    }

    std::FILE *stream_ = nullptr;
    std::vector<char> bytes_ = std::vector<char>(block);
    size_t pos_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    size_t next_cr_ = 0;    // the first carriage return at or after pos_, or end_
    size_t next_zero_ = 0;  // the first zero byte at or after pos_, or end_
};

line_source source;

}  // namespace

void reset_reader_state() {
    line_buffer.fill('\0');
    line_record.clear();
    scan_pos = no_scan;
    set_input(nullptr);
}

void set_input(std::FILE *stream) {
    input_stream = stream;
    source.reset(stream);
}

bool read_line() {
    scan_pos = 0;
    if (source.stream() != input_stream)
        source.reset(input_stream);
    size_t shown = 0;
    int length = source.next_line(shown);
    if (length < 0)
        conv_error("! input line too long; perhaps input file is malformed?");
    // The end of input keeps the last line as context for the messages of later steps.
    if (length <= 0)
        return false;
    line_record.assign(line_buffer.data(), shown);
    return true;
}

void set_line(std::string_view text) {
    size_t n = std::min(text.size(), line_capacity - 1);
    std::memcpy(line_buffer.data(), text.data(), n);
    line_buffer[n] = '\0';
    line_record = line_buffer.data();
    scan_pos = 0;
}

namespace {

// The first separator at or after p (the terminating zero is one too), eight bytes at a time:
// a byte is a separator when its high bit is set or subtracting 0x21 from it borrows. A borrow
// can only run past a separator, so the lowest flagged byte is the first separator.
char *token_end(char *p) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u;
        for (;; p += 8) {
            uint64_t w = 0;
            std::memcpy(&w, p, sizeof w);
            uint64_t flagged = ((w - 0x21 * ones) | w) & (0x80 * ones);
            if (flagged != 0)
                return p + std::countr_zero(flagged) / 8;
        }
    }
    while (!is_separator(*p))
        ++p;
    return p;
}

}  // namespace

std::string_view next_token() {
    if (scan_pos == no_scan)
        return {};
    char *start = line_buffer.data() + scan_pos;
    char *p = token_end(start);
    std::string_view token(start, static_cast<size_t>(p - start));
    if (*p != '\0')
        *p++ = '\0';
    while (*p != '\0' && is_separator(*p))
        ++p;
    scan_pos = static_cast<int>(p - line_buffer.data());
    return token;
}

void expect_token(std::string_view text) {
    if (next_token() != text) {
        std::fprintf(stderr, "%.*s expected: ", static_cast<int>(text.size()), text.data());
        conv_error("! syntax error");
    }
}

int integer_token() {
    std::string_view token = next_token();
    // Most numbers have a few digits: read those without the overflow checks.
    size_t sign = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    int small = 0;
    size_t i = sign;
    for (; i < token.size() && i < sign + 9 && is_digit(token[i]); ++i)
        small = small * 10 + (token[i] - '0');
    if (i > sign && (i == token.size() || !is_digit(token[i])))
        return token[0] == '-' ? -small : small;
    bool out_of_range = false;
    std::optional<int> value = parse_int(token, out_of_range);
    if (out_of_range)
        conv_error("! integer out of range");
    if (!value)
        conv_error("! integer expected");
    return *value;
}

// ---- the AFM lines ----------------------------------------------------------------------------

namespace {

char at_scan() {
    return scan_pos == no_scan ? '\0' : line_buffer[scan_pos];
}

// The L groups of a character line: "L" successor ligature ";".
void read_ligatures(adobe_char &c) {
    while (at_scan() == 'L' && !fixed_pitch) {
        expect_token("L");
        lig_entry lig;
        lig.successor = std::string(next_token());
        lig.substitute = std::string(next_token());
        c.ligs.push_front(std::move(lig));
        expect_token(";");
    }
}

// "C" code ";" "WX" width ";" "N" name ";" "B" llx lly urx ury ";" {"L" succ lig ";"}
void read_char_line() {
    adobe_char &c = *new_char();
    int code = integer_token();
    // A code outside the raw font is no code at all, so no later step can use it as one.
    c.adobe_code = code >= 0 && code < 256 ? code : -1;
    expect_token(";");
    expect_token("WX");
    c.width = transform(integer_token(), 0);
    if (c.adobe_code >= 0)
        adobe_by_code[c.adobe_code] = &c;
    expect_token(";");
    expect_token("N");
    name_char(c, std::string(next_token()));
    expect_token(";");
    expect_token("B");
    int llx = integer_token();
    c.lly = integer_token();
    c.llx = transform(llx, c.lly);
    int urx = integer_token();
    c.ury = integer_token();
    c.urx = transform(urx, c.ury);
    if (c.lly > 0)
        c.lly = 0;
    if (c.ury < 0)
        c.ury = 0;
    expect_token(";");
    read_ligatures(c);
}

// "KPX" left right amount
void read_kern_line() {
    adobe_char *left = lookup_char(next_token());
    if (left == nullptr) {
        conv_error("kern char not found");
        return;
    }
    std::string_view successor = next_token();
    int amount = transform(integer_token(), 0);
    left->kerns.push_front(kern_entry{successor, amount});
}

// "CC" name count ";" then count groups "PCC" part dx dy ";"
void read_composite_line() {
    adobe_char *c = lookup_char(next_token());
    if (c == nullptr)
        conv_error("! composite character name not found");
    int count = integer_token();
    expect_token(";");
    bool first = true;
    // A negative count never runs out; such a line ends at its first group that fails.
    for (int i = 0; i != count; ++i) {
        if (next_token() != "PCC")
            return;
        pcc_entry part;
        part.name = std::string(next_token());
        if (lookup_char(part.name) == nullptr)
            return;
        int dx = integer_token();
        part.dy = integer_token();
        part.dx = transform(dx, part.dy);
        if (first)
            c->parts.clear();
        first = false;
        c->parts.push_back(std::move(part));
        expect_token(";");
    }
}

void read_italic_angle() {
    std::optional<float> angle = parse_real(next_token());
    if (!angle)
        conv_error("! number expected");
    italic_angle = *angle;
}

// A comparison with a word of known length: a few instructions, where comparing two views
// of any length calls the library.
template <size_t N>
bool is_word(std::string_view token, const char (&word)[N]) {
    return token.size() == N - 1 && std::memcmp(token.data(), word, N - 1) == 0;
}

void read_afm_line() {
    std::string_view keyword = next_token();
    // The keywords are distinct, so testing the most frequent first changes nothing else.
    if (is_word(keyword, "KPX")) {
        read_kern_line();
    } else if (is_word(keyword, "C")) {
        read_char_line();
    } else if (is_word(keyword, "FontName")) {
        font_name = std::string(next_token());
    } else if (is_word(keyword, "ItalicAngle")) {
        read_italic_angle();
    } else if (is_word(keyword, "IsFixedPitch")) {
        fixed_pitch = at_scan() == 't' || at_scan() == 'T';
    } else if (is_word(keyword, "XHeight")) {
        x_height = integer_token();
    } else if (is_word(keyword, "CC")) {
        read_composite_line();
    } else if (is_word(keyword, "EncodingScheme")) {
        coding_scheme = std::string(next_token());
    }
}

}  // namespace

void read_afm(std::FILE *stream) {
    set_input(stream);
    adobe_char &boundary = *new_char();
    name_char(boundary, "||");
    while (read_line())
        read_afm_line();
    trv_traced_fclose(input_stream);
    set_input(nullptr);
}

}  // namespace metrix
