// Installed encodings under names of their own, and TFM names taken over from another font.
#include "metrix/installed_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace metrix {

namespace {

namespace fs = std::filesystem;

// Keeps file names in the tree from clashing. For encodings, encoding_copy_name picks a name whose
// file is missing or already holds the same bytes, and note_installed_encoding must record it
// before encoding_in_map is asked, which otherwise hands the typed name back. For TFM and VF
// files, remove_other_fonts_files deletes files of the same name from other fonts' directories.
std::map<std::string, std::string> encodings_of_this_run;  ///< installed name to bytes
std::map<std::string, std::string> installed_encodings;    ///< name as typed to installed name

// NAME with "-N" before its suffix.
std::string numbered(const std::string &name, int n) {
    if (n == 1)
        return name;
    size_t dot = name.rfind('.');
    // Without a suffix, or with only a leading dot, the number goes at the end: "t.enc" becomes
    // "t-2.enc", ".enc" becomes ".enc-2".
    if (dot == std::string::npos || dot == 0)
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
}

// Whether the file PATH is missing (free to take) or holds BYTES.
bool free_or_same(const std::string &path, const std::string &bytes) {
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    // A file that exists but can't be opened counts as taken.
    if (stream == nullptr)
        return errno == ENOENT;
    // One byte of room beyond the expected size exposes a longer file: for 3 bytes wanted, a
    // 5-byte file reads as 4 and differs.
    std::string held(bytes.size() + 1, '\0');
    size_t got = std::fread(held.data(), 1, held.size(), stream);
    std::fclose(stream);
    return got == bytes.size() && held.compare(0, got, bytes) == 0;
}

void remove_quietly_if_empty(const fs::path &dir) {
    std::error_code ignored;
    fs::remove(dir, ignored);  // only when empty: a directory, never a tree
}

// FILE's name in the other fonts' directories of KIND_DIR (TREE/fonts/tfm/metrix and the like).
void remove_in_other_fonts(const fs::path &kind_dir, const std::string &font,
                           const std::string &file) {
    std::error_code error;
    for (const fs::directory_entry &other : fs::directory_iterator(kind_dir, error)) {
        std::error_code ignored;
        if (other.path().filename() == font || !other.is_directory(ignored))
            continue;
        fs::path stale = other.path() / file;
        // The link itself is examined, not its target, so symbolic links stay, as do directories.
        if (!fs::is_regular_file(fs::symlink_status(stale, ignored)))
            continue;
        if (std::remove(stale.string().c_str()) != 0) {
            std::fprintf(stderr, "warning: can't remove %s of another font: %s\n",
                         stale.string().c_str(), std::strerror(errno));
            continue;
        }
        remove_quietly_if_empty(other.path());
    }
}

}  // namespace

encoding_copy encoding_copy_name(const std::string &dir, const std::string &name,
                                 const std::string &bytes) {
    for (int n = 1;; ++n) {
        std::string candidate = numbered(name, n);
        auto ours = encodings_of_this_run.find(candidate);
        // Names given out in this run are compared in memory, whether or not their files are
        // written yet. Two different "t.enc" in an empty tree become "t.enc" and "t-2.enc"; a
        // repeat of the first gets "t.enc" with no second output.
        if (ours != encodings_of_this_run.end()) {
            if (ours->second == bytes)
                return {candidate, false};
        } else if (free_or_same(dir + "/" + candidate, bytes)) {
            encodings_of_this_run.emplace(candidate, bytes);
            // Also true when the tree already holds these bytes: the file is written again and so
            // appears among the installed ones.
            return {candidate, true};
        }
    }
}

void note_installed_encoding(const std::string &typed, const std::string &installed) {
    installed_encodings[typed] = installed;
}

std::string encoding_in_map(const std::string &file) {
    auto installed = installed_encodings.find(file);
    return installed != installed_encodings.end() ? installed->second : file;
}

void remove_other_fonts_files(const std::string &tree, const std::vector<std::string> &installed) {
    for (const char *kind : {"fonts/tfm/metrix/", "fonts/vf/metrix/"}) {
        const std::string below = tree + "/" + kind;
        for (const std::string &path : installed) {
            if (!path.starts_with(below))
                continue;
            std::string rest = path.substr(below.size());  // FONT/NAME
            size_t slash = rest.find('/');
            // For "Foo/a.tfm" this removes "Bar/a.tfm" but leaves Foo's own file.
            if (slash != std::string::npos)
                remove_in_other_fonts(below, rest.substr(0, slash), rest.substr(slash + 1));
        }
    }
}

}  // namespace metrix
