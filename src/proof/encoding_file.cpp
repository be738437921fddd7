/*
 * Scans the text of a PostScript encoding file once, without interpreting it: the first name
 * before the opening bracket names the vector, names between the brackets become its glyphs in
 * code order, and reading stops at the closing bracket.
 */
#include "proof/encoding_file.h"

#include <vector>

namespace metrix {
namespace {

bool is_delimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '[' || c == ']' ||
           c == '/' || c == '%' || c == '{' || c == '}' || c == '(' || c == ')';
}

}  // namespace

std::optional<encoding_vector_file> parse_encoding_file(std::string_view text, std::string &error) {
    encoding_vector_file enc;
    std::vector<std::string> names;
    bool open = false, closed = false;
    for (size_t at = 0; at < text.size() && !closed;) {
        char c = text[at];
        if (c == '%') {
            size_t end = text.find_first_of("\r\n", at);
            at = end == std::string_view::npos ? text.size() : end;
        } else if (c == '[') {
            open = true;
            ++at;
        } else if (c == ']') {
            // A closing bracket before any opening one leaves closed false, so the scan goes on.
            closed = open;
            ++at;
        } else if (c == '/') {
            size_t end = at + 1;
            while (end < text.size() && !is_delimiter(text[end])) {
                ++end;
            }
            std::string name(text.substr(at + 1, end - at - 1));
            if (open) {
                names.push_back(name);
            } else if (enc.name.empty()) {
                enc.name = name;
            }
            // The scan resumes on the delimiter itself, so in /A/B the second slash starts the
            // next name.
            at = end;
        } else {
            ++at;
        }
    }
    // The count must be exactly 256, since a name's position is its code and the copy below
    // indexes names unchecked.
    if (!closed || names.size() != 256) {
        error = closed ? "its vector holds " + std::to_string(names.size()) + " names, not 256"
                       : "its vector is not closed with ]";
        return std::nullopt;
    }
    for (size_t i = 0; i < 256; ++i) {
        enc.glyphs[i] = names[i];
    }
    return enc;
}

}  // namespace metrix
