// Renaming a font whose licence reserves its names.
#include "family/rename.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace metrix::family {

namespace {

// Gives a Type 1 font a new name in the three places that have to agree: the FontName inside the
// program, the program's file name and the map lines. rename_font goes through the map lines,
// picks those whose second word is the old name, has the programs they name renamed among `files`,
// and rewrites a line only when that worked for each of its programs. The bytes pass through
// renamed_type1, which tells a PFB from plain text by its first byte and has the length word of a
// PFB rewritten. The work is done in memory, on the caller's `files` and `map_lines`.
std::optional<std::string> renamed_text(const std::string &text, const std::string &old_name,
                                        const std::string &new_name) {
    std::string key = "/FontName /" + old_name;
    size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    size_t end = at + key.size();
    if (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
        text[end] != '\n')
        return std::nullopt;  // a longer name that begins with OLD
    return text.substr(0, at) + "/FontName /" + new_name + text.substr(end);
}

// PFB stores a segment's length low byte first, after the mark and the type byte, so the loop runs
// from the last byte to the first: E8 03 00 00 gives 0x3E8, or 1000. The caller must have checked
// that six bytes exist from `at`.
uint32_t segment_length(const std::string &pfb, size_t at) {
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(pfb[at + 2 + i]);
    return length;
}

void append_length(std::string &out, uint32_t length) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(length >> (8 * i) & 0xff);
}

// The first ASCII segment of a PFB holds the FontName; its length word changes with it.
std::optional<std::string> renamed_pfb(const std::string &pfb, const std::string &old_name,
                                       const std::string &new_name) {
    // A segment header is six bytes: the 0x80 mark, the type (1 is ASCII) and the length. The size
    // test also keeps `pfb.size() - 6` below from wrapping round.
    if (pfb.size() < 6 || pfb[1] != 1)
        return std::nullopt;
    uint32_t length = segment_length(pfb, 0);
    if (length > pfb.size() - 6)
        return std::nullopt;
    std::optional<std::string> text = renamed_text(pfb.substr(6, length), old_name, new_name);
    if (!text)
        return std::nullopt;
    std::string out = pfb.substr(0, 2);
    // A reader finds the next segment by this length, so it is taken from the new text: a name two
    // characters longer makes it two greater. The segments that follow are copied unchanged.
    append_length(out, static_cast<uint32_t>(text->size()));
    return out + *text + pfb.substr(6 + length);
}

std::string last_part(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_type1_name(const std::string &name) {
    for (const char *suffix : {".pfb", ".pfa", ".t1"}) {
        if (name.ends_with(suffix))
            return true;
    }
    return false;
}

// The name must contain a dot, since substr throws when rfind finds none; rename_font asks
// is_type1_name first, which ensures it.
std::string suffix_of(const std::string &name) {
    return name.substr(name.rfind('.'));
}

// The words of a map line.
std::vector<std::string> words_of(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Renames the Type 1 program `program` (a file name) among the files: true when it was there
// and holds the FontName.
bool rename_program(std::map<std::string, std::string> &files, const std::string &program,
                    const std::string &old_name, const std::string &new_name) {
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (last_part(file->first) != program)
            continue;
        std::optional<std::string> bytes = renamed_type1(file->second, old_name, new_name);
        if (!bytes)
            return false;
        // Only the last part of the path changes: with the new name Foo-X, "a/b/Foo.pfb" becomes
        // "a/b/Foo-X.pfb". The path is built before the erase, which ends the life of `file`;
        // returning at once keeps the loop from advancing that iterator.
        std::string place = file->first.substr(0, file->first.size() - program.size()) + new_name +
                            suffix_of(program);
        files.erase(file);
        files[place] = *bytes;
        return true;
    }
    return false;
}

// The font programs a map line names: its "<FILE" words that are no encoding files.
std::vector<std::string> programs_of(const std::vector<std::string> &words) {
    std::vector<std::string> programs;
    for (const std::string &word : words) {
        if (word.starts_with("<") && !word.starts_with("<<") && !word.ends_with(".enc"))
            programs.push_back(word.substr(1));
    }
    return programs;
}

}  // namespace

std::optional<std::string> renamed_type1(const std::string &program, const std::string &old_name,
                                         const std::string &new_name) {
    if (!program.empty() && static_cast<unsigned char>(program[0]) == 0x80)
        return renamed_pfb(program, old_name, new_name);
    return renamed_text(program, old_name, new_name);
}

std::vector<std::string> rename_font(std::map<std::string, std::string> &files,
                                     std::vector<std::string> &map_lines,
                                     const std::string &old_name, const std::string &new_name) {
    std::vector<std::string> kept;
    // Several map lines can name one program, as when a font is set up in several encodings. Once
    // the first of them has renamed it, the old file name is gone from `files`, so later lines
    // must find it here.
    std::map<std::string, std::string> renamed;  // a program's file name: its new one
    for (std::string &line : map_lines) {
        std::vector<std::string> words = words_of(line);
        if (words.size() < 2 || words[1] != old_name)
            continue;
        // A line is renamed when each program it names is: the name must be the program's.
        bool all = true;
        for (const std::string &program : programs_of(words)) {
            // The order of the tests matters: a program already renamed is not looked for again,
            // and the suffix is known to be there before suffix_of needs it.
            if (!renamed.contains(program) && is_type1_name(program) &&
                rename_program(files, program, old_name, new_name))
                renamed[program] = new_name + suffix_of(program);
            if (!renamed.contains(program)) {
                all = false;
                if (std::find(kept.begin(), kept.end(), program) == kept.end())
                    kept.push_back(program);
            }
        }
        if (!all)
            continue;
        words[1] = new_name;
        line.clear();
        // `word` is a copy, so `words` stays as it was. The line is put together again with single
        // spaces between its words; encoding words such as "<x.enc" are not in `renamed` and pass
        // through unchanged.
        for (std::string word : words) {
            if (word.starts_with("<") && renamed.contains(word.substr(1)))
                word = "<" + renamed[word.substr(1)];
            line += (line.empty() ? "" : " ") + word;
        }
        line += "\n";
    }
    return kept;
}

}  // namespace metrix::family
