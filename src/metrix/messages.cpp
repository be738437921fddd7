// The converter's message routine and the line and token machinery that the AFM reader and
// the encoding reader share: a message shows the line being read as its context.
#include "metrix/messages.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "metrix/numbers.h"
#include "texfont/errors.h"

namespace metrix {

std::array<char, line_capacity + line_padding> line_buffer{};
std::string line_record;
int scan_pos = no_scan;
std::FILE *input_stream = nullptr;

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

// TeX's font formats report a font they cannot hold as the converter's own fatal errors do:
// with the line being read as context, the unfinished outputs removed, or to the hook.
void format_error_as_conv_error(std::string_view message) {
    conv_error(message);
}

const bool format_errors_reported = (set_format_error_handler(format_error_as_conv_error), true);

}  // namespace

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
        whole_ = nullptr;
        whole_size_ = 0;
        line_start_ = 0;
    }
    /// As reset, with the whole input read at once into `memory` of `size` bytes (and 8 more
    /// after them), where its lines then stay.
    void reset_whole(std::FILE *stream, char *memory, size_t size) {
        reset(stream);
        whole_ = memory;
        whole_size_ = size + 8;
        end_ = size;
        at_end_ = true;
        next_cr_ = find('\r', 0);
        next_zero_ = find('\0', 0);
    }
    std::FILE *stream() const { return stream_; }
    /// The current line where the whole input lies, or none.
    char *kept_line() const { return whole_ != nullptr ? whole_ + line_start_ : nullptr; }

    /// Copies the next line into line_buffer and returns its length with the terminator, 0 at
    /// the end of input; -1 (with the first max_line_chars copied) when it is too long.
    /// `shown` is the part before any zero byte, the line as every later step sees it.
    int next_line(size_t &shown) {
        // A whole line with its CR LF, so that the terminator is seen without another read.
        fill(max_line_chars + 2);
        int length = line_length();
        size_t copied = length < 0 ? size_t{max_line_chars} : static_cast<size_t>(length);
        // Most lines are short: a copy of a fixed size is a few instructions, not a call.
        if (copied <= short_line && pos_ + short_line <= capacity()) {
            std::memcpy(line_buffer.data(), data() + pos_, short_line);
        } else {
            std::memcpy(line_buffer.data(), data() + pos_, copied);
        }
        line_buffer[copied] = '\0';
        if (next_zero_ < pos_ + copied) {
            shown = next_zero_ - pos_;
        } else {
            shown = copied;
        }
        line_start_ = pos_;
        if (length > 0)
            advance(copied);
        return length;
    }

  private:
    static constexpr size_t block = size_t{1} << 16;
    static constexpr size_t short_line = 64;

    size_t find(char c, size_t from) const {
        const void *at = std::memchr(data() + from, c, end_ - from);
        return at ? static_cast<size_t>(static_cast<const char *>(at) - data()) : end_;
    }

    // Makes `want` bytes available after pos_, or all that is left of the input.
    char *data() { return whole_ != nullptr ? whole_ : bytes_.data(); }
    const char *data() const { return whole_ != nullptr ? whole_ : bytes_.data(); }
    size_t capacity() const { return whole_ != nullptr ? whole_size_ : bytes_.size(); }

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
        const char *p = data() + pos_;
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
    char *whole_ = nullptr;  // the whole input, when it was read at once
    size_t whole_size_ = 0;
    size_t line_start_ = 0;  // where the current line begins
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

void set_whole_input(std::FILE *stream, char *text, size_t size) {
    set_input(stream);
    source.reset_whole(stream, text, size);
}

char *kept_line() {
    return source.stream() == input_stream ? source.kept_line() : nullptr;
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
}  // namespace

const char *token_end(const char *p) {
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

std::string_view next_token() {
    if (scan_pos == no_scan)
        return {};
    char *start = line_buffer.data() + scan_pos;
    char *p = start + (token_end(start) - start);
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
    if (std::optional<int> small = short_integer(token))
        return *small;
    bool out_of_range = false;
    std::optional<int> value = parse_int(token, out_of_range);
    if (out_of_range)
        conv_error("! integer out of range");
    if (!value)
        conv_error("! integer expected");
    return *value;
}

}  // namespace metrix
