// Font-map lines.
#include "doctor/map_line.h"

namespace doctor {

namespace {

// Holds the carriage return too, so a line that ends in "\r\n" leaves nothing of it in its last
// word.
constexpr std::string_view blanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

// Digits only: "4" is a number here, "-4" and "0.5" are not.
bool is_number(std::string_view word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// The next word from `rest`: a quoted text whole, a "<" with its file name even where blanks
// part them.
std::string_view next_word(std::string_view &rest) {
    // find_first_not_of() gives npos when only blanks are left; the minimum turns that into the
    // end of the text, and the empty word returned tells the caller to stop.
    rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(blanks)));
    if (rest.empty())
        return {};
    size_t end;
    if (rest.front() == '"') {
        // The search starts behind the opening quote. The word keeps its quotes, and without a
        // closing one it runs to the end of the line.
        end = rest.find('"', 1);
        end = end == std::string_view::npos ? rest.size() : end + 1;
    } else {
        // In "< 8r.enc <a.pfb" the name starts at 2, so the blank at 1 is passed over and the word
        // ends at 8, as "< 8r.enc".
        size_t file = rest.front() == '<' ? rest.find_first_not_of("<[ \t") : 0;
        end = rest.find_first_of(blanks, std::min(file, rest.size()));
        end = end == std::string_view::npos ? rest.size() : end;
    }
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

void add_file(map_line &line, std::string_view word) {
    // A bracket always means an encoding. Otherwise "<8r.enc" is an encoding by its suffix, while
    // "<<8r.enc" and "<metrix.pfb" go to the programs.
    const bool bracket = word.find('[') != std::string_view::npos;
    const bool whole = word.starts_with("<<");
    const size_t start = word.find_first_not_of("<[ \t");
    if (start == std::string_view::npos)
        return;  // a sign that names no file
    std::string_view name = trimmed(word.substr(start));
    if (bracket || (!whole && name.ends_with(".enc")))
        line.encodings.emplace_back(name);
    else
        line.programs.emplace_back(name);
}

}  // namespace

std::optional<map_line> parse_map_line(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || std::string_view("%#*;").find(text.front()) != std::string_view::npos)
        return std::nullopt;
    map_line line;
    line.text = text;
    std::string_view rest = text;
    line.tfm_name = next_word(rest);
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
        // The first plain word that is no number becomes the PostScript name; quoted operators,
        // numbers and later plain words are passed over. "ec-mx 4 Metrix" thus gives "Metrix".
        if (word.front() == '<')
            add_file(line, word);
        else if (word.front() != '"' && line.ps_name.empty() && !is_number(word))
            line.ps_name = word;
    }
    return line;
}

}  // namespace doctor
