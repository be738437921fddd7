// The AFM reader.
#include "metrix/afm.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "trove/trove.h"

namespace metrix {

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

// The scan position next_token leaves after a token that ends at `end`.
int scan_after(const char *end) {
    const char *p = end;
    if (*p != '\0')
        ++p;
    while (*p != '\0' && is_separator(*p))
        ++p;
    return static_cast<int>(p - line_buffer.data());
}

// "KPX" left right amount: most lines of a large file. The three tokens are found in one
// pass without cutting them; a line of another shape (a token missing, an amount that
// short_integer does not read) goes the general way from where the pass stood, with the same
// messages.
void read_kern_line() {
    const char *start = line_buffer.data() + scan_pos;
    const char *end = token_end(start);
    adobe_char *left = lookup_char(std::string_view(start, static_cast<size_t>(end - start)));
    scan_pos = scan_after(end);
    if (left == nullptr) {
        conv_error("kern char not found");
        return;
    }
    start = line_buffer.data() + scan_pos;
    end = token_end(start);
    const std::string_view successor(start, static_cast<size_t>(end - start));
    const int amount_at = scan_after(end);
    start = line_buffer.data() + amount_at;
    end = token_end(start);
    std::optional<int> amount;
    if (!successor.empty())
        amount = short_integer(std::string_view(start, static_cast<size_t>(end - start)));
    if (!amount) {
        // The name is read again the general way: it is cut in place there.
        scan_pos = static_cast<int>(successor.data() - line_buffer.data());
        std::string_view name = next_token();
        left->kerns.push_front(kern_entry{name, transform(integer_token(), 0)});
        return;
    }
    scan_pos = scan_after(end);
    const int transformed = transform(*amount, 0);
    // Where the file's text lasts, the name stays there: the four bytes before it ("KPX "
    // at the least) and its separator were read already.
    if (char *line = kept_line()) {
        const size_t at = static_cast<size_t>(successor.data() - line_buffer.data());
        left->kerns.push_front(
            kern_entry{glyph_name::in_place(line + at, successor.size()), transformed});
        return;
    }
    left->kerns.push_front(kern_entry{successor, transformed});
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

/// The bytes of the AFM file when it was read whole, 0 when its size is not known (a pipe).
size_t afm_bytes = 0;

/// The count a Start line announces, only as a guide to the storage: a count that is missing
/// or no number reserves nothing and is no error. No file holds more lines than its bytes
/// make room for (each at least `shortest_line` long), nor, of unknown size, more than a
/// growth reaches quickly: a 50-byte file announcing ten million lines reserves nothing big.
size_t announced_count(size_t shortest_line) {
    std::string_view token = next_token();
    size_t count = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), count);
    if (error != std::errc() || end != token.data() + token.size())
        return 0;
    return std::min(count, afm_bytes != 0 ? afm_bytes / shortest_line : size_t{1} << 16);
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
    } else if (is_word(keyword, "StartCharMetrics")) {
        reserve_chars(announced_count(std::string_view("C 0 ; N a ;\n").size()));
    } else if (is_word(keyword, "StartKernPairs")) {
        reserve_kern_pairs(announced_count(std::string_view("KPX a b 1\n").size()));
    }
}

}  // namespace

namespace {

/// The bytes of a regular file's stream from where it stands to its end, or none (a pipe,
/// an error); the stream is left where it stood.
std::optional<size_t> remaining_size(std::FILE *stream, long &at) {
    at = std::ftell(stream);
    if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const long end = std::ftell(stream);
    if (std::fseek(stream, at, SEEK_SET) != 0 || end < at) {
        return std::nullopt;
    }
    return static_cast<size_t>(end - at);
}

/// Makes the AFM file the input, read whole into lasting memory when it is a regular file,
/// so that kern pairs name their successors where the file's text lies.
void take_input(std::FILE *stream) {
    long at = 0;
    std::optional<size_t> size = remaining_size(stream, at);
    afm_bytes = size.value_or(0);
    if (!size || *size > (size_t{1} << 30)) {
        set_input(stream);
        return;
    }
    // Read in text mode, a file may give fewer bytes than it holds, never more; one that
    // gives more (it grew meanwhile) is read again as a stream is.
    char *text = static_cast<char *>(lasting_allocate(*size + 10, 8));
    const size_t got = std::fread(text, 1, *size + 1, stream);
    if (got > *size) {
        std::fseek(stream, at, SEEK_SET);
        set_input(stream);
        return;
    }
    std::memset(text + got, 0, 9);
    set_whole_input(stream, text, got);
}

}  // namespace

void read_afm(std::FILE *stream) {
    take_input(stream);
    adobe_char &boundary = *new_char();
    name_char(boundary, "||");
    while (read_line())
        read_afm_line();
    trv_traced_fclose(input_stream);
    set_input(nullptr);
}

}  // namespace metrix
