// Whole text files and libtrove's lists.
#include "doctor/text_files.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "trove/trove.h"

namespace doctor {

// Opened in binary mode, so the bytes arrive unchanged: font programs are read through this
// function too, and line ends are left to lines_of(). The stream closes itself on every return.
std::optional<std::string> read_text_file(const std::string &path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(std::fopen(path.c_str(), "rb"),
                                                            &std::fclose);
    if (!stream)
        return std::nullopt;
    std::string text;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, stream.get())) > 0)
        text.append(block, got);
    // fread() gives 0 both at the end and on an error; without this test a file read in part would
    // pass as whole.
    if (std::ferror(stream.get()))
        return std::nullopt;
    return text;
}

// The text is copied before it is freed, so the caller must not use the pointer again.
std::string take_string(char *text) {
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

std::vector<std::string> take_list(char **list) {
    std::vector<std::string> items;
    // A null list gives no items. The strings are copied because the list is released below.
    for (char **item = list; item != nullptr && *item != nullptr; ++item)
        items.emplace_back(*item);
    trv_free_list(list);
    return items;
}

std::string joined(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The views point into `text`, whose owner must outlive them. "a\r\n\nb\n" gives "a", "" and "b":
// an empty line counts, but the last line end starts no further line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        // The last line may lack its "\n"; then everything left is removed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

}  // namespace doctor
