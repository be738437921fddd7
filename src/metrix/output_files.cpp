// Output files committed at the end of a successful run.
#include "metrix/output_files.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "metrix/model.h"
#include "platform/output_file.h"

namespace metrix {

namespace {

namespace platform = trove::platform;

// Keeps the list of output files a run is writing and either puts them all in place or removes
// their temporaries. open_output adds a record with its stream, check_not_output gathers the
// identities of the inputs, and each side is compared with the other so that no output replaces a
// file being read. commit_outputs empties the list by installing the files; whatever is still
// listed at exit is dropped by discard_outputs, along with directories noted but not yet kept.
struct output_record {
    platform::replacement_file file;
    output_kind kind;
    std::string name;
    std::optional<platform::file_identity> replaced;  ///< the file it will replace, if any
};

std::vector<output_record> outputs;
std::vector<platform::file_identity> inputs;
std::vector<std::string> made_directories;  // in the order made, parents first

[[noreturn]] void fail(const char *what, output_kind kind) {
    conv_error(std::string("! can't ") + what + " " + output_kind_name(kind) + " output file");
    std::exit(1);  // not reached: conv_error ends the program on "!"
}

[[noreturn]] void refuse(const output_record &out) {
    conv_error(std::string("! ") + output_kind_name(out.kind) + " output file " + out.name +
               " is an input file");
    std::exit(1);
}

// An output whose name has no existing file has no identity and so matches no input.
bool is_input(const std::optional<platform::file_identity> &id) {
    if (!id)
        return false;
    for (const platform::file_identity &in : inputs) {
        if (in == *id)
            return true;
    }
    return false;
}

bool close_checked(output_record &out) {
    std::FILE *stream = out.file.stream;
    // Cleared before closing: if the caller then fails, discard_outputs runs at exit and must not
    // close the stream again.
    out.file.stream = nullptr;
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // fclose comes first in the condition so that the stream is closed even when the flush has
    // failed.
    return std::fclose(stream) == 0 && ok;
}

// Two names reach the same file when their absolute forms agree once the links and the "."
// and ".." steps of their existing parts are resolved.
std::filesystem::path resolved(const std::string &name) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(name, error);
    std::filesystem::path path = std::filesystem::weakly_canonical(absolute, error);
    // When the path cannot be resolved on disk, the comparison falls back to tidying the name
    // alone, without following links.
    return error ? absolute.lexically_normal() : path;
}

void register_cleanup() {
    static bool registered = false;
    if (!registered) {
        // Registered on first use, after this file's lists are constructed, so at exit the handler
        // runs before they are destroyed.
        std::atexit(discard_outputs);
        registered = true;
    }
}

void discard_made_directories() {
    // Backwards, because a parent can be removed only after the directories made inside it.
    for (auto dir = made_directories.rbegin(); dir != made_directories.rend(); ++dir) {
        std::error_code ignored;
        std::filesystem::remove(*dir, ignored);  // only when empty: a directory, never a tree
    }
    made_directories.clear();
}

}  // namespace

const char *output_kind_name(output_kind kind) {
    switch (kind) {
        case output_kind::tfm:
            return "tfm";
        case output_kind::vpl:
            return "vpl";
        case output_kind::map:
            return "map";
        case output_kind::vf:
            return "vf";
        case output_kind::encoding:
            return "encoding";
        case output_kind::pfb:
            return "pfb";
        case output_kind::copy:
            break;
    }
    return "copied";
}

std::optional<output_kind> output_reaching(const std::string &name) {
    std::filesystem::path path = resolved(name);
    for (const output_record &out : outputs) {
        // Compares names rather than file identities, since the output's own file may not exist
        // before the commit.
        if (resolved(out.name) == path) {
            return out.kind;
        }
    }
    return std::nullopt;
}

std::FILE *open_output(const std::string &name, output_kind kind) {
    register_cleanup();
    // The identity is taken and checked before the temporary is opened, so a refused name creates
    // no file.
    output_record out{{}, kind, name, platform::regular_file_identity(name)};
    if (is_input(out.replaced))
        refuse(out);
    std::optional<platform::replacement_file> file = platform::open_replacement(name);
    if (!file)
        fail("open", kind);
    out.file = *file;
    outputs.push_back(out);
    return out.file.stream;
}

void check_not_output(std::FILE *input) {
    std::optional<platform::file_identity> id = platform::regular_file_identity(input);
    // An input without an identity cannot be compared, so it is neither checked nor remembered.
    if (!id)
        return;
    for (const output_record &out : outputs) {
        if (out.replaced == id)
            refuse(out);
    }
    inputs.push_back(*id);
}

void check_output(std::FILE *stream) {
    // A stream that belongs to no listed output passes through without a flush or a check.
    for (const output_record &out : outputs) {
        if (out.file.stream != stream)
            continue;
        if (std::fflush(stream) != 0 || std::ferror(stream) != 0)
            fail("write", out.kind);
    }
}

void write_output(std::FILE *stream, std::string_view bytes) {
    // A short write sets the stream's error, which check_output reports.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    check_output(stream);
}

void write_output(std::FILE *stream, const std::vector<unsigned char> &bytes) {
    write_output(stream,
                 std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void commit_outputs() {
    // All streams are closed before the first rename, so a late write error, such as a full disk,
    // stops the run while the earlier files are still untouched.
    for (output_record &out : outputs) {
        if (!close_checked(out))
            fail("write", out.kind);
    }
    while (!outputs.empty()) {
        if (!platform::install_replacement(outputs.front().file))
            fail("write", outputs.front().kind);
        // Each record leaves the list once installed; if a later one fails, the cleanup at exit
        // touches just those still listed.
        outputs.erase(outputs.begin());
    }
    inputs.clear();
}

void note_made_directory(const std::string &dir) {
    register_cleanup();  // a run may fail before its first output is opened
    made_directories.push_back(dir);
}

void keep_made_directories() {
    // Forgets the names without touching the disk, so the cleanup at exit no longer tries to
    // remove these directories.
    made_directories.clear();
}

void discard_outputs() {
    for (output_record &out : outputs) {
        // Closed first: Windows deletes no file that is still open.
        if (out.file.stream != nullptr)
            std::fclose(std::exchange(out.file.stream, nullptr));
        platform::discard_replacement(out.file);
    }
    outputs.clear();
    inputs.clear();
    // Last, because a directory still holding a temporary would not be empty and would stay.
    discard_made_directories();
}

}  // namespace metrix
