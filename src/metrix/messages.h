// The converter's message routine and the line and token machinery that the AFM reader and
// the encoding reader share: the line reader with its length limit and the in-place tokenizer.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace metrix {

/// The converter's message routine: the message, then the current input line and a caret under
/// the scan position, on stderr. A message beginning with "!" removes the unfinished outputs and
/// ends the program with status 1; any other message is a warning and returns.
void conv_error(std::string_view message);
/// When set, runs after a fatal message in place of ending the program and must not return:
/// a caller that runs many conversions in one process (a fuzz target) unwinds to itself.
extern void (*conv_fatal_hook)();

/// Characters a line may hold before its terminator is stored (the terminator may follow).
inline constexpr int max_line_chars = 255;

/// Bytes a line may take in line_buffer: the characters, a CR LF and the terminating zero.
inline constexpr size_t line_capacity = max_line_chars + 3;
/// Room after the terminating zero, so that the tokenizer may read eight bytes at a time.
inline constexpr size_t line_padding = 8;
/// The current line, zero-terminated; tokenizing cuts tokens by writing zeros into it.
extern std::array<char, line_capacity + line_padding> line_buffer;
/// An untouched copy of the current line, shown as context by conv_error.
extern std::string line_record;
/// Index of the scan position in line_buffer, or no_scan.
extern int scan_pos;
inline constexpr int no_scan = -1;
/// The input stream being read: the AFM file, then each encoding file; nullptr between them.
/// read_line reads it ahead in blocks: give it a new stream through set_input (a stream put
/// here directly is noticed only by its address, which a new stream may share with a closed
/// one).
extern std::FILE *input_stream;

/// Forgets the current line and input (tests run many conversions per process).
void reset_reader_state();
/// Makes `stream` (or none) the input, forgetting what was read ahead of the previous one.
void set_input(std::FILE *stream);
/// As set_input, for a stream whose rest the caller has read whole: `size` bytes at `text`,
/// followed by 9 zero bytes. The lines are read from there, where they stay while `text`
/// lives (see kept_line).
void set_whole_input(std::FILE *stream, char *text, size_t size);
/// The current line where the text given to set_whole_input holds it (the bytes line_buffer
/// holds, before any cut), or none for other input. Its bytes before the scan position may
/// be overwritten: no later step reads them there.
char *kept_line();
/// Reads the next line of input_stream; false only at the end of input with nothing read.
bool read_line();
/// Makes `text` the current line, as if read (the built-in LIGKERN lines).
void set_line(std::string_view text);

/// A separator is a byte whose signed 8-bit value is at most 32 (controls, blank, 128-255).
/// Bytes from 128 up therefore never belong to a glyph name.
inline bool is_separator(char c) {
    return static_cast<signed char>(c) <= 32;
}
/// The first separator at or after p in line_buffer (the terminating zero is one), found
/// eight bytes at a time.
const char *token_end(const char *p);
/// The token at scan_pos, cut in place; valid until the next line is read.
std::string_view next_token();
/// Reads a token and fails with "<text> expected: ! syntax error" unless it equals `text`.
void expect_token(std::string_view text);
/// Reads a token as a decimal integer: "! integer expected", or "! integer out of range".
int integer_token();

}  // namespace metrix
