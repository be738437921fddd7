// Reading text files line by line, and the open and close that end the program on failure
// (module xfopen).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace trove {

/// The lines of an open stream. The stream is read in large blocks (a regular file whole,
/// at once) and the line breaks are found by scanning the block, not a character at a time:
/// the databases read this way hold hundreds of thousands of lines.
class line_reader {
  public:
    /// `block` is the size of the first read; 0 takes the whole file when its size is known.
    explicit line_reader(std::FILE *file, std::size_t block = 0);
    line_reader(const line_reader &) = delete;
    line_reader &operator=(const line_reader &) = delete;

    /// The next line without its line break (LF, CR or CR LF), valid until the next call;
    /// nullopt at the end. A last line without a line break is returned too.
    std::optional<std::string_view> next();

  private:
    /// Reads more behind what is left; the buffer grows when it is full.
    void fill();

    std::FILE *file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;    // the next line's start
    std::size_t end_ = 0;      // the end of what was read
    std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line break
    bool at_end_ = false;
};

/// The next line of `lines` (see line_reader::next).
inline std::optional<std::string_view> read_text_line(line_reader &lines) {
    return lines.next();
}

/// Opens through trv_traced_fopen; on failure "<invocation>: <name>: <error>" and exit 1.
std::FILE *xfopen(const char *filename, const char *mode);
/// Closes through trv_traced_fclose; on failure as xfopen, with filename.
void xfclose(std::FILE *f, const char *filename);

}  // namespace trove
