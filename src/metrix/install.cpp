// Installation into a texmf tree.
#include "metrix/install.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "metrix/font_file.h"
#include "metrix/font_inputs.h"
#include "metrix/font_program.h"
#include "metrix/install_check.h"
#include "metrix/installed_names.h"
#include "metrix/model.h"
#include "metrix/vf.h"
#include "platform/directory_lock.h"
#include "platform/output_file.h"
#include "trove/trove.h"

namespace metrix {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> installed_files;  ///< for the report

std::string take_string(char *text) {
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// The first element of a path, without a leading "!!" and without trailing separators.
std::string first_element(const std::string &path) {
    std::string element = path.substr(0, path.find(';'));
    if (element.starts_with("!!"))
        element.erase(0, 2);
    while (element.size() > 1 && (element.back() == '/' || element.back() == '\\'))
        element.pop_back();
    return element;
}

std::string find_tree() {
    // One expansion gives the variable's value with its braces expanded.
    std::string element = first_element(take_string(trv_expand_path("$TEXMFHOME")));
    if (element.empty())
        conv_error("! TEXMFHOME names no tree to install into");
    return take_string(trv_expand_name(element.c_str()));
}

[[noreturn]] void fail_directory(const char *what, const std::string &dir, int error) {
    conv_error(std::string("! can't ") + what + " directory " + dir + ": " + std::strerror(error));
    std::exit(1);  // not reached: conv_error ends the program on "!"
}

// Makes DIR and its missing parents, remembering each one made.
void make_directories(const fs::path &dir) {
    std::error_code error;
    if (fs::is_directory(dir, error))
        return;
    bool made = fs::create_directory(dir, error);
    const bool parent_missing =
        error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    if (parent_missing && dir.parent_path() != dir) {
        std::error_code ignored;
        const fs::file_status parent = fs::status(dir.parent_path(), ignored);
        if (fs::exists(parent) && !fs::is_directory(parent)) {
            // Windows says "no such file" here; the parent is there but is no directory.
            error = std::make_error_code(std::errc::not_a_directory);
        } else {
            // Missing, or made by another run since the first try.
            if (!fs::exists(parent))
                make_directories(dir.parent_path());
            made = fs::create_directory(dir, error);
        }
    }
    if (error)
        fail_directory("create", dir.string(), error.value());
    if (made)
        note_made_directory(dir.string());
}

// A directory that exists may still refuse new files: a temporary made there tells.
void check_writable(const std::string &dir) {
    std::optional<trove::platform::replacement_file> probe =
        trove::platform::open_replacement(dir + "/.metrix-probe");
    if (!probe)
        fail_directory("write into", dir, errno);
    std::fclose(probe->stream);
    trove::platform::discard_replacement(*probe);
}

}  // namespace

std::optional<std::string> read_whole(const std::string &name, bool traced) {
    std::FILE *stream =
        traced ? trv_traced_fopen(name.c_str(), "rb") : std::fopen(name.c_str(), "rb");
    if (stream == nullptr) {
        if (errno == ENOENT)
            return std::nullopt;
        conv_error("! can't read " + name + ": " + std::strerror(errno));
    }
    std::string text;
    bool failed = !read_stream(stream, text);
    if (traced)
        trv_traced_fclose(stream);
    else
        std::fclose(stream);
    if (failed)
        conv_error("! can't read " + name);
    return text;
}

namespace {

// The font's own directory below each kind's: its PostScript name, which must name one that
// ls-R lists (none that begins with ".").
std::string font_directory(const char *kind) {
    if (font_name.empty() || font_name[0] == '.' ||
        font_name.find_first_of("/\\:") != std::string::npos) {
        conv_error("! font name " + font_name + " can't name a directory of the tree");
    }
    return std::string("fonts/") + kind + "/metrix/" + font_name;
}

std::string read_source(const std::string &source) {
    // Read whole before the copy is opened: installing again may find the installed copy.
    std::optional<std::string> bytes = read_whole(source, true);
    if (!bytes)
        conv_error("! can't read " + source + ": " + std::strerror(ENOENT));
    return *bytes;
}

// An encoding of another content under the same name goes in under a name of its own.
void install_encoding(const std::string &file, const std::string &typed) {
    const std::string relative = "fonts/enc/metrix";
    std::string bytes = read_source(file);
    encoding_copy copy =
        encoding_copy_name(install_tree() + "/" + relative, last_component(file), bytes);
    if (copy.new_copy)
        write_output(open_installed(relative, copy.name, output_kind::copy), bytes);
    note_installed_encoding(typed, copy.name);
}

void install_encodings() {
    std::vector<std::string> names;
    for (const std::optional<std::string> &name :
         {options.ps_encoding_file, options.out_encoding_file}) {
        if (name && (names.empty() || names.front() != *name))
            names.push_back(*name);
    }
    for (const std::string &name : names) {
        // The encodings were read: each is found again just as it was then.
        if (std::optional<std::string> file = find_along_path(name, TRV_FMT_PS_HEADER))
            install_encoding(*file, name);
    }
}

// The font program that goes with the input: a font file is its own; the Type 1 program of an
// AFM has the same name with a program's suffix.
std::optional<std::string> find_font_program() {
    if (options.font_file_input)
        return find_along_path(options.afm_name, font_file_format(options.afm_name));
    std::string base = last_component(options.afm_name);
    base.erase(base.rfind('.'));
    for (const char *suffix : {".pfb", ".pfa", ".t1"}) {
        if (std::optional<std::string> file = find_along_path(base + suffix, TRV_FMT_TYPE1))
            return file;
    }
    return std::nullopt;
}

}  // namespace

const std::string &install_tree() {
    static const std::string tree = find_tree();
    return tree;
}

std::string last_component(const std::string &path) {
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

void lock_install_tree() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        make_directories(fs::path(install_tree()));
        if (trove::platform::lock_directory(install_tree()) || errno != ENOENT)
            return;
    }
}

std::string install_directory(const std::string &relative) {
    lock_install_tree();
    std::string dir = install_tree() + "/" + relative;
    make_directories(fs::path(dir));
    check_writable(dir);
    return dir;
}

std::FILE *open_installed(const std::string &relative, const std::string &name, output_kind kind) {
    std::string path = install_directory(relative) + "/" + name;
    std::FILE *stream = open_output(path, kind);
    installed_files.push_back(path);
    return stream;
}

std::string install_copy(const std::string &source, const std::string &relative) {
    std::string name = last_component(source);
    write_output(open_installed(relative, name, output_kind::copy), read_source(source));
    return name;
}

void open_installed_tfm() {
    options.tfm_file =
        open_installed(font_directory("tfm"), last_component(options.tfm_name), output_kind::tfm);
    if (!options.virtual_font_files)
        return;
    std::string vf = last_component(virtual_font_file_name(options.vpl_name, "vf"));
    std::string tfm = last_component(virtual_font_file_name(options.vpl_name, "tfm"));
    options.vf_file = open_installed(font_directory("vf"), vf, output_kind::vf);
    options.vf_tfm_file = open_installed(font_directory("tfm"), tfm, output_kind::tfm);
}

std::optional<std::string> install_sources() {
    install_encodings();
    if (has_font_program()) {
        // A CFF font goes in as the Type 1 program made of it, which every driver embeds.
        write_output(open_installed(font_directory("type1"), font_program_name(), output_kind::pfb),
                     font_program_bytes());
        return font_program_name();
    }
    std::optional<std::string> program = find_font_program();
    if (!program)
        return std::nullopt;
    const char *kind = "type1";
    if (options.font_file_input)
        kind = font_file_format(options.afm_name) == TRV_FMT_OPENTYPE ? "opentype" : "truetype";
    return install_copy(*program, font_directory(kind));
}

void finish_install() {
    keep_made_directories();  // the files are in place
    finish_map_move();
    remove_other_fonts_files(install_tree(), installed_files);
    if (trv_make_ls_r(install_tree().c_str()) != 0)
        std::exit(1);
    trove::platform::unlock_directory();
    std::fflush(stdout);  // the map line comes first, also where both go to one file
    for (const std::string &file : installed_files)
        std::fprintf(stderr, "installed %s\n", file.c_str());
    std::fprintf(stderr, "Tell your driver to read the map file %s/%s to use these fonts.\n",
                 install_tree().c_str(), map_file_name);
    check_installed(installed_files);
    installed_files.clear();
}

}  // namespace metrix
