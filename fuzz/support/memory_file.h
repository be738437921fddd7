// Inputs held in memory, handed to readers that want a stream or a file name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// A read stream over `text` (which must outlive it); an empty text reads as an empty file.
std::FILE *memory_stream(std::string_view text);

/// A file that lives in memory only (an anonymous memory file), named through /proc, for
/// readers that take a file name.
class memory_file {
  public:
    explicit memory_file(std::string_view text);
    ~memory_file();
    memory_file(const memory_file &) = delete;
    memory_file &operator=(const memory_file &) = delete;

    const std::string &name() const { return name_; }

  private:
    int fd_ = -1;
    std::string name_;
};

/// The parts of `data` between NUL bytes; at most `count` parts, the last one taking the rest.
std::vector<std::string_view> split_parts(std::string_view data, size_t count);
/// The lines of `text` without their line ends.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace fuzz
