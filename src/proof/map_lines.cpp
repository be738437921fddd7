/*
 * Takes the slant and extension from the first quoted part of a map line, splitting it at blanks
 * and pairing each operator with the word before it.
 */
#include "proof/map_lines.h"

#include <cstdlib>
#include <vector>

namespace metrix {

void read_transform(map_entry &e) {
    const std::string &text = e.line.text;
    size_t open = text.find('"');
    size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    // Without a closing quote the count runs past the text, and substr stops at the end of the
    // line.
    std::string special = open == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    std::vector<std::string> words;
    for (size_t at = 0; (at = special.find_first_not_of(" \t", at)) != std::string::npos;) {
        size_t end = special.find_first_of(" \t", at);
        words.push_back(special.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    // Each operator takes the number before it.
    for (size_t i = 1; i < words.size(); ++i) {
        char *end = nullptr;
        double value = std::strtod(words[i - 1].c_str(), &end);
        // Only a word that is a number to its last character counts: .167 SlantFont gives slant
        // 0.167.
        if (end == words[i - 1].c_str() || *end != '\0') {
            continue;
        }
        if (words[i] == "SlantFont") {
            e.slant = value;
        } else if (words[i] == "ExtendFont") {
            e.extend = value;
        }
    }
}

}  // namespace metrix
