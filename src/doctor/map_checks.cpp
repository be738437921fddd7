// The checks of a raw font: its map line, the map file's readers, and the files it names.
#include <algorithm>

#include "doctor/checkup.h"
#include "doctor/locate.h"
#include "doctor/text_files.h"

namespace doctor {

namespace {

// Takes both kinds of separator, so "a/b\metrix.map" gives "metrix.map"; a path without one comes
// back whole.
std::string last_component(const std::string &path) {
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool has_suffix(const std::string &name, std::string_view suffix) {
    // The length test comes first because stepping back suffix.size() characters from the end of a
    // shorter name would leave the string.
    if (name.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// Goes by the suffix in any case, so "Metrix.OTF" is looked for as OpenType. Whatever has none of
// the three suffixes, a .pfb among them, is looked for as a Type 1 font.
trv_file_format program_format(const std::string &program) {
    if (has_suffix(program, ".otf"))
        return TRV_FMT_OPENTYPE;
    if (has_suffix(program, ".ttf") || has_suffix(program, ".ttc"))
        return TRV_FMT_TRUETYPE;
    return TRV_FMT_TYPE1;
}

// The tree below which a file lies, for advice that names a file of that tree.
std::string tree_holding(const std::vector<std::string> &trees, const std::string &file) {
    // Both sides pass through folded_name() so that they are compared in the same form. The "/"
    // after the tree keeps "/texmf" from claiming a file below "/texmf-local".
    const std::string name = folded_name(file);
    for (const std::string &tree : trees) {
        if (name.starts_with(folded_name(tree + "/")))
            return tree;
    }
    // The result is only put into advice, so a file outside the trees gets the first tree, or the
    // bare word TEXMFHOME when there are no trees.
    return trees.empty() ? std::string("TEXMFHOME") : trees.front();
}

}  // namespace

// Reads the map files at the first call and keeps them. The entries that map_lines_for() makes
// point into this vector, so it must stay unchanged while one of them is in use.
const std::vector<map_file> &checkup::maps() {
    if (!maps_)
        maps_ = read_font_map_files();
    return *maps_;
}

// Built at the first need, because the constructor reads the configuration and style files of
// every tree.
const engine_maps &checkup::engines() {
    if (!engines_)
        engines_.emplace();
    return *engines_;
}

// The line the checks follow: the first along the map path; two different lines are a
// problem whichever a driver takes.
std::optional<map_entry> checkup::chosen_map_line(const std::string &tfm_name) {
    const std::vector<map_entry> entries = map_lines_for(maps(), tfm_name);
    if (entries.empty()) {
        add(outcome::problem, "no map file along the map path has a line for " + tfm_name +
                                  ", so drivers can't print it: add its map line to a map "
                                  "file of `trove path map'");
        return std::nullopt;
    }
    // Comparing with the first line is enough: if any two lines differ, at least one differs from
    // the first. The texts were trimmed when parsed, so blanks around a line make no difference.
    auto other = std::find_if(entries.begin(), entries.end(), [&](const map_entry &e) {
        return e.line->text != entries.front().line->text;
    });
    if (other != entries.end()) {
        add(outcome::problem, "the map files have different lines for " + tfm_name + ": " +
                                  entries.front().file->path + " has \"" +
                                  entries.front().line->text + "\", " + other->file->path +
                                  " has \"" + other->line->text + "\": remove the wrong one");
        // The first line is still returned, so its files are checked in spite of the conflict.
        return entries.front();
    }
    // From here on the lines all have the same text. Equal lines in several map files are no
    // problem, and the finding names the files joined by " and ".
    std::string files;
    for (const map_entry &e : entries) {
        if (files.find(e.file->path) == std::string::npos)
            files += (files.empty() ? "" : " and ") + e.file->path;
    }
    add(outcome::ok,
        "the map line of " + tfm_name + " is in " + files + ": " + entries.front().line->text);
    return entries.front();
}

// The engines find a map file by its name along the map path, as any file: a stale ls-R hides
// it, and another of the same name found first takes its place.
void checkup::map_file_known(const std::string &map_path) {
    const std::string name = last_component(map_path);
    location found = locate(name, TRV_FMT_FONTMAP, dbs_);
    // This comes before the finding of locate() is used, since that finding would speak of the
    // other file.
    if (found.file && folded_name(*found.file) != folded_name(map_path)) {
        add(outcome::problem, "the engines read " + *found.file + " as " + name + ", never " +
                                  map_path + ": rename one of them");
        return;
    }
    // Either the file was not found or a stale ls-R hides it. The finding already says so, and
    // asking which engine reads the file would add nothing until that is mended.
    const bool hidden = found.line.result == outcome::problem;
    found_.push_back(std::move(found.line));
    if (hidden)
        return;
    const map_reader *reader = engines().reader_of(name);
    if (reader == nullptr) {
        const std::string tree = tree_holding(engines().trees(), map_path);
        add(outcome::problem, "no engine reads " + map_path + ": no updmap.cfg of the trees " +
                                  "has \"Map " + name + "\" and no style file of ours loads " +
                                  "it: add the line \"Map " + name + "\" to " + tree +
                                  "/web2c/updmap.cfg");
        return;
    }
    add(outcome::ok, "the engines read " + map_path + ": " + reader->file + " " + reader->how);
}

// Without a map line there is no map file to look for and no font program to check. With one, a
// problem with the map file does not stop the check of the files its line names.
void checkup::raw_font(const std::string &tfm_name) {
    std::optional<map_entry> entry = chosen_map_line(tfm_name);
    if (!entry)
        return;
    map_file_known(entry->file->path);
    line_files(tfm_name, *entry->line);
}

void checkup::line_files(const std::string &tfm_name, const map_line &line) {
    std::optional<std::string> encoding_file;
    for (const std::string &encoding : line.encodings) {
        std::optional<std::string> file = located(encoding, TRV_FMT_PS_HEADER);
        if (!encoding_file)
            encoding_file = file;
    }
    // Tested before front() is called below, which needs a program in the list.
    if (line.programs.empty()) {
        add(outcome::problem, "the map line of " + tfm_name + " names no font program, so " +
                                  "PDF and PostScript output can't carry " +
                                  (line.ps_name.empty() ? tfm_name : line.ps_name) +
                                  ": add \"<FILE\" naming its .pfb, .otf or .ttf file");
        return;
    }
    // Only the first program of the line is looked for and read; further ones are not checked.
    const std::string &program = line.programs.front();
    std::optional<std::string> program_file = located(program, program_format(program));
    if (!program_file)
        return;
    // When no encoding file was found its field stays empty, and glyphs_and_licence() then leaves
    // out the comparison of glyphs.
    glyphs_and_licence({tfm_name, line.encodings.empty() ? "" : line.encodings.front(),
                        encoding_file.value_or(""), program, *program_file});
}

}  // namespace doctor
