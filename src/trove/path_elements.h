// Iteration over the ';'-separated elements of a search path, braces respected. Each
// iteration has its own cursor, so iterations over different paths may nest.
#pragma once

#include <string>
#include <string_view>

namespace trove {

class path_element_cursor {
  public:
    explicit path_element_cursor(std::string_view path);
    /// The next element, owned by the cursor and valid until the next call; nullptr after
    /// the last one. An empty path has one empty element.
    const char *next_path_element();

  private:
    std::string path_;
    size_t position_ = 0;
    bool exhausted_ = false;
    std::string element_;
};

}  // namespace trove
