// Encoding files.
#include "doctor/encoding_file.h"

#include <algorithm>

namespace doctor {

namespace {

constexpr std::string_view separators = " \t\r\n\f";

// The next PostScript token: a "%" comment runs to the line's end; "[" and "]" stand alone.
std::string_view next_token(std::string_view &rest) {
    for (;;) {
        // When only separators are left, the search gives npos and the minimum empties the rest.
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(separators)));
        if (rest.empty() || rest.front() != '%')
            break;
        // The line end itself stays and is skipped as a separator on the next turn.
        size_t end = rest.find_first_of("\r\n");
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // An empty token always means the end of the text.
    if (rest.empty())
        return {};
    // A name ends where the next one begins: "/A/B" is two.
    size_t end = rest.front() == '[' || rest.front() == ']'
                     ? 1
                     : std::min(rest.size(), rest.find_first_of(" \t\r\n\f[]%/", 1));
    std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

}  // namespace

encoding_glyphs read_encoding_glyphs(std::string_view text) {
    encoding_glyphs result;
    std::string_view token = next_token(text);
    // The second test also consumes the "[", so the loop below starts at the first glyph name.
    // "/Enc[" works without a blank, as "[" ends a name.
    if (!token.starts_with('/') || next_token(text) != "[") {
        result.error = "it does not begin with a vector name and \"[\"";
        return result;
    }
    // Reading stops at "]", so a following "def" is not checked.
    for (token = next_token(text); token != "]"; token = next_token(text)) {
        if (token.empty()) {
            result.error = "its vector has no \"]\"";
            return result;
        }
        // A "/" followed by a blank comes as a token of its own and names nothing.
        if (!token.starts_with('/') || token.size() == 1) {
            result.error = "its vector holds " + std::string(token) + ", which is no glyph name";
            return result;
        }
        std::string name(token.substr(1));
        // Slots keep repeats and .notdef so that the index is the code: "/A /.notdef /A" gives
        // three slots but one name.
        result.slots.push_back(name);
        if (name != ".notdef" &&
            std::find(result.names.begin(), result.names.end(), name) == result.names.end()) {
            result.names.push_back(std::move(name));
        }
    }
    return result;
}

}  // namespace doctor
