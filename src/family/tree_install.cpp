// Installing a family into the tree, and removing it.
#include "family/tree_install.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "family/latex_files.h"
#include "family/rename.h"
#include "metrix/install.h"
#include "metrix/messages.h"
#include "metrix/output_files.h"
#include "trove/trove.h"

namespace metrix::family {

namespace {

namespace fs = std::filesystem;

// Merges the staged trees of a family's conversions into the user's tree, and takes a family out
// again. install_family first gathers the files and map lines in memory, adds the LaTeX files and
// applies the renaming; only then does it write, commit and remove what has become stale. The link
// between runs is the manifest, a text file in the family's LaTeX directory: the next install
// compares itself with it, and uninstall_family works from it alone. Before a listed file is
// removed, the manifests of the other families are read, so that a file they list too stays.
constexpr const char *latex_root = "tex/latex/metrix/";

struct manifest {
    std::set<std::string> files;      ///< below the tree
    std::set<std::string> map_names;  ///< the TFM names of its map lines
};

// A file that vanished since it was listed reads as empty; one that can't be read ends the
// install.
std::string read_text(const std::string &name) {
    return read_whole(name).value_or("");
}

// One entry a line, "file PATH" or "map NAME", in the sorted order of the sets, so the same
// install gives the same text. read_manifest must be changed along with this format.
std::string manifest_text(const std::string &family, const manifest &m) {
    std::string text =
        "% What the install of the family " + family + " by metrix-family wrote into this tree.\n";
    for (const std::string &file : m.files)
        text += "file " + file + "\n";
    for (const std::string &name : m.map_names)
        text += "map " + name + "\n";
    return text;
}

manifest read_manifest(const std::string &path) {
    manifest m;
    std::istringstream lines(read_text(path));
    for (std::string line; std::getline(lines, line);) {
        // The numbers are the lengths of the prefixes, and the rest of the line is taken whole, so
        // a path may contain spaces. A line with neither prefix, such as the "%" heading, is
        // skipped.
        if (line.starts_with("file "))
            m.files.insert(line.substr(5));
        else if (line.starts_with("map "))
            m.map_names.insert(line.substr(4));
    }
    return m;
}

// What `before` has and `now` lacks.
std::set<std::string> missing_from(const std::set<std::string> &before,
                                   const std::set<std::string> &now) {
    // set_difference needs both ranges sorted, which std::set provides. With {a, b, c} before and
    // {b, d} now, the result is {a, c}.
    std::set<std::string> missing;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::inserter(missing, missing.end()));
    return missing;
}

// The files that the manifests of the other families list.
std::set<std::string> files_of_other_families(const std::string &family) {
    std::set<std::string> files;
    std::error_code error;
    // With `error` passed, a LaTeX directory that does not exist gives an empty loop instead of an
    // exception, and the result is then an empty set.
    for (const auto &entry : fs::directory_iterator(install_tree() + "/" + latex_root, error)) {
        std::string other = entry.path().filename().string();
        // A family's manifest bears the name of its directory, as manifest_name builds it; an
        // entry without such a file is passed over.
        fs::path path = entry.path() / (other + ".manifest");
        if (other == family || !fs::is_regular_file(path, error))
            continue;
        manifest m = read_manifest(path.string());
        files.insert(m.files.begin(), m.files.end());
    }
    return files;
}

// A staged file's place in the tree: fonts/KIND/metrix/FONT/NAME goes to the family's
// directory fonts/KIND/metrix/FAMILY/NAME; the rest (encodings) keeps its place.
std::string tree_place(const std::string &relative, const std::string &family) {
    std::vector<std::string> parts;
    for (const fs::path &part : fs::path(relative))
        parts.push_back(part.string());
    // "fonts/tfm/metrix/Foo/Foo.tfm" has five parts and becomes "fonts/tfm/metrix/FAMILY/Foo.tfm".
    // Encodings are left out because families may share them, and remove_unshared can only see
    // that when both manifests list the same path.
    if (parts.size() == 5 && parts[0] == "fonts" && parts[2] == "metrix" && parts[1] != "enc")
        return "fonts/" + parts[1] + "/metrix/" + family + "/" + parts[4];
    return relative;
}

void collect_staged(const std::string &tree, const std::string &family,
                    std::map<std::string, std::string> &files, std::vector<std::string> &lines) {
    for (const auto &entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file())
            continue;
        // generic_string gives forward slashes on Windows too, which the comparisons below and the
        // paths in the manifest rely on.
        std::string relative = fs::relative(entry.path(), tree).generic_string();
        if (relative == "ls-R")
            continue;
        // The map file is not copied like the others: its lines are collected, to be merged into
        // the tree's own map by install_map_lines.
        if (relative == map_file_name) {
            std::istringstream staged(read_text(entry.path().string()));
            for (std::string line; std::getline(staged, line);)
                lines.push_back(line + "\n");
            continue;
        }
        // When two staged trees hold a file for the same place, such as a common encoding, the
        // later tree's bytes replace the earlier ones.
        files[tree_place(relative, family)] = read_text(entry.path().string());
    }
}

void add_latex_files(const family_plan &plan, std::map<std::string, std::string> &files) {
    std::string dir = latex_root + plan.request.family + "/";
    // Each encoding is paired with each figure style, so two encodings and three styles call
    // fd_file_text six times; the package file is made once.
    for (const text_encoding *encoding : plan.encodings) {
        for (const std::string &figures : plan.figure_styles)
            files[dir + fd_file_name(plan, *encoding, figures)] =
                fd_file_text(plan, *encoding, figures);
    }
    files[dir + plan.request.family + ".sty"] = sty_file_text(plan, "metrix.map");
}

void write_installed(const std::string &relative, const std::string &bytes) {
    fs::path path(relative);
    std::FILE *stream = open_installed(path.parent_path().generic_string(),
                                       path.filename().string(), output_kind::copy);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    check_output(stream);
}

// Removes the file and then its directories up to the tree while they are empty.
void remove_from_tree(const std::string &relative) {
    std::error_code error;
    fs::path path = fs::path(install_tree()) / relative;
    // remove returns false without an error when the file is already gone, so that case passes
    // silently; a real failure gives a warning and the run goes on.
    if (!fs::remove(path, error)) {
        if (error)
            std::fprintf(stderr, "warning: can't remove %s: %s\n", path.string().c_str(),
                         error.message().c_str());
        return;
    }
    std::fprintf(stderr, "removed %s/%s\n", install_tree().c_str(), relative.c_str());
    // The walk ends at the first directory that still holds something, and at the tree's root,
    // which stays even when it is empty. If is_empty fails it returns false, which ends the walk
    // too.
    for (fs::path dir = path.parent_path();
         dir != fs::path(install_tree()) && fs::is_empty(dir, error); dir = dir.parent_path()) {
        if (!fs::remove(dir, error))
            break;
    }
}

void remove_unshared(const std::set<std::string> &files, const std::string &family) {
    // The shared set is read once, before the first removal. The family's own manifest is left out
    // of it, or each of its files would count as shared and none would go.
    std::set<std::string> shared = files_of_other_families(family);
    for (const std::string &file : files) {
        if (!shared.contains(file))
            remove_from_tree(file);
    }
}

void refresh_database() {
    if (trv_make_ls_r(install_tree().c_str()) != 0)
        std::exit(1);
}

// The fonts whose licence reserves their names, under PSNAME-SUFFIX with --rename.
void rename_reserved(const family_plan &plan, std::map<std::string, std::string> &files,
                     std::vector<std::string> &lines) {
    if (plan.request.rename.empty())
        return;
    for (const placed_font &font : plan.fonts) {
        if (!font.facts.reserved_names)
            continue;
        const std::string &name = font.facts.ps_name;
        for (const std::string &kept :
             rename_font(files, lines, name, name + "-" + plan.request.rename))
            std::fprintf(stderr,
                         "warning: %s keeps the name %s: only a Type 1 program is renamed\n",
                         kept.c_str(), name.c_str());
    }
}

}  // namespace

std::string manifest_name(const std::string &family) {
    return latex_root + family + "/" + family + ".manifest";
}

void install_family(const family_plan &plan, const std::vector<std::string> &staged) {
    const std::string &family = plan.request.family;
    std::map<std::string, std::string> files;
    std::vector<std::string> lines;
    for (const std::string &tree : staged)
        collect_staged(tree, family, files, lines);
    add_latex_files(plan, files);
    // This must come before the manifest is filled: the renaming changes keys of `files`, and the
    // manifest has to list the paths that are really written.
    rename_reserved(plan, files, lines);

    manifest now;
    for (const auto &[file, bytes] : files)
        now.files.insert(file);
    for (const std::string &line : lines)
        now.map_names.insert(std::string(tfm_name_of(line)));
    std::string manifest_path = install_tree() + "/" + manifest_name(family);
    // On a first install `before` stays empty, so nothing is stale. The old manifest has to be
    // read here, since the new one goes to the same path.
    manifest before;
    if (fs::exists(manifest_path))
        before = read_manifest(manifest_path);
    std::set<std::string> stale_files = missing_from(before.files, now.files);
    std::set<std::string> stale_names = missing_from(before.map_names, now.map_names);

    for (const auto &[file, bytes] : files)
        write_installed(file, bytes);
    // The manifest does not list itself, which is why uninstall_family removes it in a step of its
    // own.
    write_installed(manifest_name(family), manifest_text(family, now));
    install_map_lines(lines, stale_names);
    commit_outputs();
    // Stale files go only after the commit, so an install that ends with an error before this
    // point has removed none of the earlier install's files.
    remove_unshared(stale_files, family);
    finish_install();
}

void uninstall_family(const std::string &family) {
    std::string manifest_path = install_tree() + "/" + manifest_name(family);
    if (!fs::is_regular_file(manifest_path))
        conv_error("! no family " + family + " is installed in " + install_tree() + " (no " +
                   manifest_name(family) + ")");
    manifest m = read_manifest(manifest_path);
    // No new lines are passed, only the names whose lines are to go.
    install_map_lines({}, m.map_names);
    commit_outputs();
    remove_unshared(m.files, family);
    // The manifest goes last: if the run is broken off among the removals, it is still there and
    // the uninstall can be repeated. A file already gone is then no error.
    remove_from_tree(manifest_name(family));
    refresh_database();
}

}  // namespace metrix::family
