// The ls-R format, read from text in memory (a mapped file): blocks of "DIR:" lines, each
// followed by the names in DIR. Shared by the load into the shared table and the index.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "trove/db_internal.h"
#include "trove/elt_dirs.h"

namespace trove {

struct ls_r_counts {
    unsigned entries = 0;
    int directories = 0;
    int hidden = 0;
};

/// The lines of a text as read_text_line gives them: ended by LF, CR or CR LF, a last line
/// without a line break included.
class text_lines {
  public:
    explicit text_lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view &line) {
        if (rest_.empty()) {
            return false;
        }
        const char *begin = rest_.data();
        const void *lf = std::memchr(begin, '\n', rest_.size());
        const std::size_t before_lf =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char *>(lf) - begin)
                          : rest_.size();
        const void *cr = std::memchr(begin, '\r', before_lf);
        if (cr == nullptr && lf == nullptr) {
            line = rest_;
            rest_ = {};
            return true;
        }
        const std::size_t stop =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char *>(cr) - begin)
                          : before_lf;
        const std::size_t skip =
            cr != nullptr && stop + 1 < rest_.size() && begin[stop + 1] == '\n' ? 2 : 1;
        line = rest_.substr(0, stop);
        rest_.remove_prefix(stop + skip);
        return true;
    }

  private:
    std::string_view rest_;
};

/// Calls entry(name, directory, directory_number) for every usable entry of an ls-R whose
/// top directory is `top`, in file order. directory_number grows by one at each directory
/// line that makes a new current directory, so a caller tells a new directory by it.
template <typename Entry>
ls_r_counts parse_ls_r(std::string_view text, const std::string &top, Entry entry) {
    ls_r_counts counts;
    std::string current;
    std::string line_copy;
    bool have_current = false;
    uint32_t number = 0;
    text_lines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        if (!line.empty() && line.back() == ':' && trv_is_absolute(line, true)) {
            if (has_hidden_component(line)) {
                have_current = false;
                ++counts.hidden;
                continue;
            }
            // Relative lines are taken from the top directory: "./fonts/afm:" names
            // TOP/fonts/afm/ and ".:" the top itself.
            line_copy.assign(line);
            line_copy.back() = '/';
            if (line[0] == '.') {
                current = top;
                current.append(line_copy, line_copy.size() >= 2 ? 2 : line_copy.size());
            } else {
                current.swap(line_copy);
            }
            have_current = true;
            ++number;
            ++counts.directories;
        } else if (!line.empty() && have_current && line != "." && line != "..") {
            entry(line, current, number);
            ++counts.entries;
        }
    }
    return counts;
}

}  // namespace trove
