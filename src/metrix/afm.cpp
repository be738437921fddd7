// The AFM reader, the converter's message routine and the shared line and token machinery.
#include "metrix/afm.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "trove/trove.h"

namespace metrix {

std::array<char, max_line_chars + 3> line_buffer{};
std::string line_record;
int scan_pos = no_scan;
std::FILE *input_stream = nullptr;

// ---- messages and numbers ---------------------------------------------------------------------

void conv_error(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    if (!line_record.empty()) {
        std::fprintf(stderr, "%s\n", line_record.c_str());
        int blanks = scan_pos == no_scan ? 0 : scan_pos;
        std::fprintf(stderr, "%*s^\n", blanks, "");
    }
    if (!message.empty() && message[0] == '!') {
        // The output module's exit handler removes the unfinished output files.
        std::fflush(stdout);
        std::exit(1);
    }
}

int transform(int x, int y) {
    double v = x * static_cast<double>(options.efactor) + y * static_cast<double>(options.slant);
    double rounded = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    // NaN fails both comparisons and is refused with the huge values.
    if (!(rounded >= INT_MIN && rounded <= INT_MAX)) {
        conv_error("! transformed value out of range; check the -e and -s factors");
    }
    return static_cast<int>(rounded);
}

std::optional<int> parse_int(std::string_view text, bool &out_of_range) {
    out_of_range = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return {};
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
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

void reset_reader_state() {
    line_buffer.fill('\0');
    line_record.clear();
    scan_pos = no_scan;
    input_stream = nullptr;
}

bool read_line() {
    scan_pos = 0;
    int stored = 0;
    int c = 0;
    while ((c = std::getc(input_stream)) != EOF) {
        if (stored == max_line_chars) {
            line_buffer[stored] = '\0';
            conv_error("! input line too long; perhaps input file is malformed?");
        }
        line_buffer[stored++] = static_cast<char>(c);
        if (c == '\r') {
            int next = std::getc(input_stream);
            if (next == '\n') {
                line_buffer[stored++] = '\n';
            } else if (next != EOF) {
                std::ungetc(next, input_stream);
            }
            break;
        }
        if (c == '\n')
            break;
    }
    line_buffer[stored] = '\0';
    // The end of input keeps the last line as context for the messages of later steps.
    if (stored == 0)
        return false;
    line_record = line_buffer.data();
    return true;
}

void set_line(std::string_view text) {
    size_t n = std::min(text.size(), line_buffer.size() - 1);
    std::memcpy(line_buffer.data(), text.data(), n);
    line_buffer[n] = '\0';
    line_record = line_buffer.data();
    scan_pos = 0;
}

std::string_view next_token() {
    if (scan_pos == no_scan)
        return {};
    char *start = line_buffer.data() + scan_pos;
    char *p = start;
    while (*p != '\0' && !is_separator(*p))
        ++p;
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
    bool out_of_range = false;
    std::optional<int> value = parse_int(next_token(), out_of_range);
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
    kern_entry kern;
    kern.successor = std::string(next_token());
    kern.amount = transform(integer_token(), 0);
    left->kerns.push_front(std::move(kern));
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

void read_afm_line() {
    std::string_view keyword = next_token();
    if (keyword == "FontName") {
        font_name = std::string(next_token());
    } else if (keyword == "ItalicAngle") {
        read_italic_angle();
    } else if (keyword == "IsFixedPitch") {
        fixed_pitch = at_scan() == 't' || at_scan() == 'T';
    } else if (keyword == "XHeight") {
        x_height = integer_token();
    } else if (keyword == "C") {
        read_char_line();
    } else if (keyword == "KPX") {
        read_kern_line();
    } else if (keyword == "CC") {
        read_composite_line();
    } else if (keyword == "EncodingScheme") {
        coding_scheme = std::string(next_token());
    }
}

}  // namespace

void read_afm(std::FILE *stream) {
    input_stream = stream;
    adobe_char &boundary = *new_char();
    name_char(boundary, "||");
    while (read_line())
        read_afm_line();
    trv_traced_fclose(input_stream);
    input_stream = nullptr;
}

}  // namespace metrix
