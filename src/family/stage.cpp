// Running the conversions.
#include "family/stage.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "metrix/messages.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/temp_file.h"
#include "trove/trove.h"

namespace metrix::family {

namespace {

namespace fs = std::filesystem;
namespace platform = trove::platform;

#ifdef _WIN32
int dup_fd(int fd) {
    return ::_dup(fd);
}
int dup2_fd(int from, int to) {
    return ::_dup2(from, to);
}
int close_fd(int fd) {
    return ::_close(fd);
}
int open_for_messages(const char *name) {
    return ::_open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
}
#else
int dup_fd(int fd) {
    return ::dup(fd);
}
int dup2_fd(int from, int to) {
    return ::dup2(from, to);
}
int close_fd(int fd) {
    return ::close(fd);
}
int open_for_messages(const char *name) {
    return ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
}
#endif

// Removes the staging directory at exit, after a fatal error too.
struct staging_cleanup {
    std::string dir;
    ~staging_cleanup() {
        if (dir.empty())
            return;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};
staging_cleanup cleanup;

std::string make_staging_directory() {
    // The temporary file's unique name, made race-free, reserves the directory's name.
    std::optional<platform::temporary_file> reserved =
        platform::create_temporary_file("metrix-family-");
    if (!reserved)
        conv_error(std::string("! can't make a temporary file: ") + std::strerror(errno));
    std::fclose(reserved->stream);
    std::string dir = reserved->name + ".d";
    std::error_code error;
    if (!fs::create_directory(dir, error)) {
        std::remove(reserved->name.c_str());
        conv_error("! can't create directory " + dir + ": " +
                   (error ? error.message() : std::string("it exists")));
    }
    std::remove(reserved->name.c_str());
    cleanup.dir = dir;
    return dir;
}

void write_text(const std::string &name, const std::string &text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        conv_error("! can't write " + name);
}

std::string read_text(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The converter's messages without the lines of its own install report, which name the
// staged tree.
std::string messages_of(const std::string &text) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("installed ") && !line.starts_with("Tell your driver "))
            kept += line + "\n";
    }
    return kept;
}

struct child_outcome {
    bool exited = false;
    int status = 0;
    std::string output;
    std::string messages;
};

// Runs the converter with its standard error going to `messages_file`.
child_outcome run_child(const std::vector<std::string> &words, const std::string &messages_file) {
    std::fflush(stderr);
    int saved = dup_fd(2);
    int messages = open_for_messages(messages_file.c_str());
    if (saved < 0 || messages < 0)
        conv_error("! can't open " + messages_file + ": " + std::strerror(errno));
    dup2_fd(messages, 2);
    close_fd(messages);
    platform::child_process child;
    int error = 0;
    platform::spawn_status started =
        platform::spawn_with_pipe(words.front(), words, false, child, error);
    dup2_fd(saved, 2);
    close_fd(saved);
    if (started != platform::spawn_status::started)
        conv_error("! can't run " + words.front() + ": " + std::strerror(error));
    child_outcome outcome;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, child.stream)) > 0)
        outcome.output.append(block, got);
    std::fclose(child.stream);
    outcome.exited =
        platform::wait_for_child(child.id, outcome.status) == platform::wait_status::exited;
    outcome.messages = messages_of(read_text(messages_file));
    return outcome;
}

std::string user_trees() {
    char *trees = trv_expand_path("$TEXMFHOME");
    std::string text = trees != nullptr ? trees : "";
    std::free(trees);
    return text;
}

}  // namespace

const std::string &staging_directory() {
    static const std::string dir = make_staging_directory();
    return dir;
}

std::string converter_program() {
    std::optional<std::string> self = platform::executable_path();
    if (!self)
        conv_error("! can't tell where this program is, to run metrix beside it");
    std::string program = (fs::path(*self).parent_path() / "metrix").string();
#ifdef _WIN32
    program += ".exe";
#endif
    return program;
}

bool converter_reads_features() {
    child_outcome outcome =
        run_child({converter_program(), "--help"}, staging_directory() + "/messages");
    return outcome.output.find("\n-f ") != std::string::npos;
}

std::vector<std::string> run_conversions(const family_plan &plan) {
    const std::string &stage = staging_directory();
    for (const conversion &c : plan.conversions)
        write_text(stage + "/" + c.own_encoding.file_name, encoding_file_text(c.own_encoding));
    std::string program = converter_program();
    std::string trees = user_trees();
    std::string here = fs::current_path().string();
    fs::current_path(stage);
    std::vector<std::string> staged;
    for (const conversion &c : plan.conversions) {
        std::string tree = stage + "/tree-" + std::to_string(staged.size());
        platform::put_env("TEXMFHOME", tree + (trees.empty() ? "" : ";" + trees));
        std::vector<std::string> words = {program, c.font->facts.file};
        words.insert(words.end(), c.options.begin(), c.options.end());
        child_outcome outcome = run_child(words, stage + "/messages");
        std::fputs(outcome.messages.c_str(), stderr);
        if (!outcome.exited || outcome.status != 0)
            conv_error("! metrix failed on " + c.font->facts.file + " for " + c.name +
                       "; nothing was installed");
        staged.push_back(tree);
    }
    fs::current_path(here);
    return staged;
}

}  // namespace metrix::family
