// Running the conversions.
#include "family/stage.h"

#include <fcntl.h>
#include <stdlib.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "doctor/text_files.h"
#include "metrix/messages.h"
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
        // Windows removes no directory that is the current one, which the conversions use.
        fs::current_path(fs::path(dir).parent_path(), ignored);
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

// The converter's messages without the lines of its own install report, which speak of the
// staged tree (its checks are off there: the family checks the user's tree at its end).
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

struct running_child {
    platform::child_process process;
    std::string messages_file;
    size_t conversion = 0;
};

// Starts the converter with its standard error going to `messages_file`; none, with the
// reason in `error`, when it cannot be started.
std::optional<running_child> start_child(const std::vector<std::string> &words,
                                         const std::string &messages_file, std::string &error) {
    std::fflush(stderr);
    int saved = dup_fd(2);
    int messages = open_for_messages(messages_file.c_str());
    if (saved < 0 || messages < 0) {
        error = "can't open " + messages_file + ": " + std::strerror(errno);
        return std::nullopt;
    }
    dup2_fd(messages, 2);
    close_fd(messages);
    running_child child;
    child.messages_file = messages_file;
    int code = 0;
    platform::spawn_status started =
        platform::spawn_with_pipe(words.front(), words, false, child.process, code);
    dup2_fd(saved, 2);
    close_fd(saved);
    if (started != platform::spawn_status::started) {
        error = "can't run " + words.front() + ": " + std::strerror(code);
        return std::nullopt;
    }
    return child;
}

child_outcome finish_child(running_child &child) {
    child_outcome outcome;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, child.process.stream)) > 0)
        outcome.output.append(block, got);
    std::fclose(child.process.stream);
    outcome.exited =
        platform::wait_for_child(child.process.id, outcome.status) == platform::wait_status::exited;
    outcome.messages = messages_of(doctor::read_text_file(child.messages_file).value_or(""));
    return outcome;
}

child_outcome run_child(const std::vector<std::string> &words, const std::string &messages_file) {
    std::string error;
    std::optional<running_child> child = start_child(words, messages_file, error);
    if (!child)
        conv_error("! " + error);
    return finish_child(*child);
}

// How many conversions run at once: they are independent processes, each with its own tree.
size_t parallel_children() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, 8);
}

// Sets the variable for this process and the children it starts; none unsets it.
void set_env(const char *name, const std::optional<std::string> &value) {
#ifdef _WIN32
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
#endif
}

std::optional<std::string> get_env(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string user_trees() {
    return doctor::take_string(trv_expand_path("$TEXMFHOME"));
}

}  // namespace

const std::string &staging_directory() {
    static const std::string dir = make_staging_directory();
    return dir;
}

std::string converter_program() {
    // The library's start-up publishes this program's own directory.
    std::string dir = doctor::take_string(trv_variable_value("SELFAUTOLOC"));
    if (dir.empty())
        conv_error("! can't tell where this program is, to run metrix beside it");
    std::string program = (fs::path(dir) / "metrix").string();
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

namespace {

// The conversions started and not yet waited for, oldest first. A failure waits for the others
// too, so that no child writes into the staging directory while it is removed.
class conversion_pool {
  public:
    explicit conversion_pool(const family_plan &plan) : plan_(plan) {}

    void start(const std::vector<std::string> &words, const std::string &messages_file,
               size_t conversion) {
        if (running_.size() == parallel_children())
            finish_oldest();
        std::string error;
        std::optional<running_child> child = start_child(words, messages_file, error);
        if (!child)
            fail("! " + error);
        child->conversion = conversion;
        running_.push_back(std::move(*child));
    }

    void finish_all() {
        while (!running_.empty())
            finish_oldest();
    }

  private:
    void finish_oldest() {
        running_child child = std::move(running_.front());
        running_.erase(running_.begin());
        child_outcome outcome = finish_child(child);
        if (outcome.exited && outcome.status == 0) {
            say_once(outcome.messages);
            return;
        }
        std::fputs(outcome.messages.c_str(), stderr);
        const conversion &c = plan_.conversions[child.conversion];
        fail("! metrix failed on " + c.font->facts.file + " for " + c.name +
             "; nothing was installed");
    }

    // The warnings of a conversion, each line once: the conversions of one font in several
    // encodings and figure styles warn alike.
    void say_once(const std::string &messages) {
        std::istringstream lines(messages);
        for (std::string line; std::getline(lines, line);) {
            if (said_.insert(line).second)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    [[noreturn]] void fail(const std::string &message) {
        for (running_child &other : running_) {
            std::fclose(other.process.stream);
            int status = 0;
            platform::wait_for_child(other.process.id, status);
        }
        running_.clear();
        conv_error(message);
        std::exit(1);  // not reached: conv_error ends the program on "!"
    }

    const family_plan &plan_;
    std::vector<running_child> running_;
    std::set<std::string> said_;
};

}  // namespace

std::vector<std::string> run_conversions(const family_plan &plan) {
    const std::string &stage = staging_directory();
    for (const conversion &c : plan.conversions)
        write_text(stage + "/" + c.own_encoding.file_name, encoding_file_text(c.own_encoding));
    std::string program = converter_program();
    std::string trees = user_trees();
    std::optional<std::string> home = get_env("TEXMFHOME");
    std::optional<std::string> check = get_env("METRIX_INSTALL_CHECK");
    set_env("METRIX_INSTALL_CHECK", "0");  // the user's tree is checked once, at the end
    std::string here = fs::current_path().string();
    fs::current_path(stage);
    std::vector<std::string> staged;
    conversion_pool pool(plan);
    for (const conversion &c : plan.conversions) {
        size_t n = staged.size();
        std::string tree = stage + "/tree-" + std::to_string(n);
        set_env("TEXMFHOME", tree + (trees.empty() ? "" : ";" + trees));
        std::vector<std::string> words = {program, c.font->facts.file};
        words.insert(words.end(), c.options.begin(), c.options.end());
        pool.start(words, stage + "/messages-" + std::to_string(n), n);
        staged.push_back(tree);
    }
    pool.finish_all();
    set_env("TEXMFHOME", home);
    set_env("METRIX_INSTALL_CHECK", check);
    fs::current_path(here);
    return staged;
}

}  // namespace metrix::family
