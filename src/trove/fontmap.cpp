// Font-name aliases: texfonts.map files read into the shared table TRV_HASH_FONTMAP.
#include "trove/fontmap.h"

#include <algorithm>
#include <cstdio>

#include "trove/file_names.h"
#include "trove/hash.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_file.h"
#include "trove/xfopen.h"

namespace trove {

namespace {

constexpr uint32_t fontmap_buckets = 4001;

/// The TEXFONTMAPS path, remembered for include directives.
std::string fontmap_path;
/// The files being read, outermost first: an include of one of them would never end.
std::vector<std::string> files_being_read;

/// The line without its comment: up to its last "%", else up to its first "@c".
std::string_view strip_comment(std::string_view line) {
    const std::size_t percent = line.rfind('%');
    if (percent != std::string_view::npos) {
        return line.substr(0, percent);
    }
    const std::size_t at_c = line.find("@c");
    return at_c == std::string_view::npos ? line : line.substr(0, at_c);
}

/// The C locale's white space, tested inline: a map may have hundreds of thousands of lines.
bool is_space(char c) {
    // The range from tab to carriage return also covers newline, vertical tab and form feed, so
    // the "\r" of a CRLF line end never becomes part of a word.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// The next run of non-blank characters from `pos`, advancing `pos` past it.
std::string_view next_word(std::string_view text, std::size_t &pos) {
    while (pos < text.size() && is_space(text[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !is_space(text[pos])) {
        ++pos;
    }
    // At the end of the text the result is empty, which the callers take as a missing word. The
    // view points into the line and holds only as long as the line does.
    return text.substr(start, pos - start);
}

// Declared ahead because reading and including call each other: a file's lines may include a file,
// which is read by the same function into the same table.
void read_font_alias_file(hash_table table, const std::string &file_name);

void include_file(hash_table table, const std::string &file_name, unsigned line_number,
                  std::string_view included) {
    if (included.empty()) {
        trv_warning("%s:%u: Filename argument for include directive missing", file_name.c_str(),
                    line_number);
        return;
    }
    // Includes are looked up along the whole TEXFONTMAPS path, not relative to the including file.
    const std::optional<std::string> found = trv_search_first(fontmap_path, included, false);
    if (!found) {
        trv_warning("%s:%u: Can't find fontname include file `%s'", file_name.c_str(), line_number,
                    std::string(included).c_str());
        return;
    }
    // Only files still open further up the chain are refused. One that has been read to its end is
    // off the list, so two includes of it in a row read it twice.
    if (std::find(files_being_read.begin(), files_being_read.end(), *found) !=
        files_being_read.end()) {
        trv_warning("%s:%u: Fontname include file `%s' is being read already; not again",
                    file_name.c_str(), line_number, found->c_str());
        return;
    }
    read_font_alias_file(table, *found);
}

void read_font_alias_line(hash_table table, const std::string &file_name, unsigned line_number,
                          std::string_view line) {
    const std::string_view text = strip_comment(line);
    std::size_t pos = 0;
    const std::string_view first = next_word(text, pos);
    const std::string_view second = next_word(text, pos);
    // Blank lines and lines holding just a comment end here without a warning.
    if (first.empty()) {
        return;
    }
    // The word is a directive only in first place, so a file named "include" cannot be given an
    // alias.
    if (first == "include") {
        include_file(table, file_name, line_number, second);
    } else if (second.empty()) {
        trv_warning("%s:%u: Fontname alias missing for filename `%s'", file_name.c_str(),
                    line_number, std::string(first).c_str());
    } else {
        // The alias is the key and the file name the value, the reverse of their order on the
        // line: "ptmr8r Times-Roman" makes a lookup of "Times-Roman" give "ptmr8r". Words after
        // the second are ignored.
        hash_insert(table, second, first);
    }
}

void read_font_alias_file(hash_table table, const std::string &file_name) {
    std::FILE *file = xfopen(file_name.c_str(), "r");
    // Pushed before the first line is read, so that a file including itself is noticed; the pop
    // after the loop must match it.
    files_being_read.push_back(file_name);
    unsigned line_number = 0;
    line_reader lines(file);
    while (std::optional<std::string_view> line = read_text_line(lines)) {
        read_font_alias_line(table, file_name, ++line_number, *line);
    }
    files_being_read.pop_back();
    xfclose(file, file_name.c_str());
}

void read_font_alias_files() {
    if (hash_get_table(TRV_HASH_FONTMAP)) {
        return;
    }
    // Set before any file is read, because include directives search this path while the table is
    // being filled.
    fontmap_path = trove::trv_init_format(TRV_FMT_FONTMAP);
    const std::vector<std::string> files = trv_search_all(fontmap_path, "texfonts.map");
    // The maps are read in the order the search returned them, all into this one table, with each
    // map's includes read at the point where they stand.
    hash_create_filled(fontmap_buckets, TRV_HASH_FONTMAP, [&](hash_table table) {
        for (const std::string &file : files) {
            read_font_alias_file(table, file);
        }
    });
}

/// name followed by "." and the suffix, unless name has a suffix of its own.
std::string add_suffix_if_none(const std::string &name, const char *suffix) {
    if (trv_suffix_of(name.c_str()) != nullptr) {
        return name;
    }
    return name + "." + suffix;
}

}  // namespace

// Looks for the full name first and then for the name without its suffix, so an alias written with
// a suffix wins. "Times-Roman.tfm" with an alias only for "Times-Roman" finds "ptmr8r" and returns
// "ptmr8r.tfm".
std::optional<std::vector<std::string>> trv_font_alias_lookup(std::string_view name_in) {
    const std::string name(name_in);
    // Points into the local copy of the name, which must stay unchanged until the suffix has been
    // put back below. The directory is cut off for this test only; the lookups use the whole name.
    const char *suffix = trv_suffix_of(trv_last_component(name.c_str()));
    hash_table table = hash_get_table(TRV_HASH_FONTMAP);
    if (!table || !hash_is_usable(table)) {
        read_font_alias_files();
        table = hash_get_table(TRV_HASH_FONTMAP);
    }
    std::vector<std::string> found = hash_lookup(table, name);
    if (found.empty() && suffix != nullptr) {
        found = hash_lookup(table, trv_strip_suffix(name));
    }
    if (found.empty()) {
        return std::nullopt;
    }
    // Done for either kind of match. A value with a suffix of its own keeps it, so "ptmr8r.vf"
    // stays as it is even for a ".tfm" request. The changes are made to the local result, not to
    // the table.
    if (suffix != nullptr) {
        for (std::string &value : found) {
            value = add_suffix_if_none(value, suffix);
        }
    }
    return found;
}

}  // namespace trove
