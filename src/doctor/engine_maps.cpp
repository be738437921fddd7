// Map files known to the engines.
#include "doctor/engine_maps.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "doctor/text_files.h"
#include "trove/trove.h"

namespace doctor {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view blanks = " \t";

std::string_view next_word(std::string_view &rest) {
    // At the end of the line npos is cut to the size, so the word comes back empty and callers can
    // test for that.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(blanks)));
    size_t end = std::min(rest.size(), rest.find_first_of(blanks));
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::vector<std::string> trees_of_texmf() {
    std::vector<std::string> trees;
    std::string path = take_string(trv_expand_path("$TEXMF"));
    size_t start = 0;
    while (start <= path.size()) {
        // The last element has no ";" after it, so its end is the path's size. The new start then
        // lies past the size and ends the loop.
        size_t end = std::min(path.size(), path.find(';', start));
        std::string tree = path.substr(start, end - start);
        start = end + 1;
        // The "!!" mark and trailing separators go before the comparison, so "!!/usr/texmf//" and
        // "/usr/texmf" count as one tree. The result can also be joined with file names.
        if (tree.starts_with("!!"))
            tree.erase(0, 2);
        while (tree.size() > 1 && (tree.back() == '/' || tree.back() == '\\'))
            tree.pop_back();
        tree = take_string(trv_expand_name(tree.c_str()));
        // Only the first of equal trees is kept, which preserves the order of the path.
        if (!tree.empty() && std::find(trees.begin(), trees.end(), tree) == trees.end())
            trees.push_back(tree);
    }
    return trees;
}

// The style files of ours below a tree, by name, so that every run reads them in one order.
std::vector<std::string> our_style_files(const std::string &tree) {
    std::vector<std::string> files;
    std::error_code error;
    const fs::path top = fs::path(tree) / "tex" / "latex" / "metrix";
    // In a tree without this directory the constructor sets the error, so the loop does not run
    // and the list is empty.
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".sty" && it->is_regular_file(error))
            files.push_back(it->path().generic_string());
    }
    // Directory iteration promises no order, so the sort provides one.
    std::sort(files.begin(), files.end());
    return files;
}

// The name that follows `command` up to `close`, for each place the text has it.
void add_names_after(std::string_view text, std::string_view command, char close,
                     std::vector<std::string> &names) {
    // The next search starts one character after this match, so each place is tried, even when the
    // name before it was skipped.
    for (size_t at = text.find(command); at != std::string_view::npos;
         at = text.find(command, at + 1)) {
        std::string_view rest = text.substr(at + command.size());
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(blanks)));
        if (rest.starts_with('-'))
            continue;  // takes the map file's lines away
        // The sign is not part of the file name: "\pdfmapfile{+metrix.map}" gives "metrix.map".
        if (rest.starts_with('+') || rest.starts_with('='))
            rest.remove_prefix(1);
        size_t end = rest.find(close);
        // Without a closing character the name runs to the end of the text; the test on the end
        // below then drops it.
        std::string_view name = rest.substr(0, end);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (end != std::string_view::npos && !name.empty())
            names.emplace_back(name);
    }
}

}  // namespace

std::vector<std::string> maps_loaded_by_style(std::string_view text) {
    std::vector<std::string> names;
    // The command includes its opening brace, so "\pdfmapfile" followed by anything else, such as
    // a blank, does not match.
    add_names_after(text, "\\pdfmapfile{", '}', names);
    add_names_after(text, "\\special{pdf:mapfile ", '}', names);
    return names;
}

std::vector<std::pair<std::string, std::string>> maps_named_by_updmap(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> names;
    for (std::string_view line : lines_of(text)) {
        std::string_view keyword = next_word(line);
        // The first word must match exactly, so a line such as "#! Map a.map" is passed over: its
        // first word is "#!".
        if (keyword != "Map" && keyword != "MixedMap")
            continue;
        std::string_view name = next_word(line);
        if (!name.empty())
            names.emplace_back(std::string(keyword), std::string(name));
    }
    return names;
}

// Readers are collected tree by tree in the order of $TEXMF, updmap.cfg before the style files of
// the same tree. reader_of() returns the first match, so this order decides which reader is
// reported. A file that cannot be read adds none.
engine_maps::engine_maps() : trees_(trees_of_texmf()) {
    for (const std::string &tree : trees_) {
        const std::string cfg = tree + "/web2c/updmap.cfg";
        for (const auto &[keyword, name] : maps_named_by_updmap(read_text_file(cfg).value_or("")))
            readers_.push_back({name, cfg, "has \"" + keyword + " " + name + "\""});
        for (const std::string &style : our_style_files(tree)) {
            for (const std::string &name : maps_loaded_by_style(read_text_file(style).value_or("")))
                readers_.push_back({name, style, "loads it"});
        }
    }
}

const map_reader *engine_maps::reader_of(const std::string &map_name) const {
    for (const map_reader &reader : readers_) {
        // A reader may leave out the suffix: one that names "metrix" matches "metrix.map". The
        // reverse does not hold, so callers should pass the name with its suffix.
        if (reader.map_name == map_name || reader.map_name + ".map" == map_name)
            return &reader;
    }
    return nullptr;
}

}  // namespace doctor
