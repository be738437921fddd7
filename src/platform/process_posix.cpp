// Child processes on POSIX: posix_spawn straight from the argument vector, never a shell.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

// Starts a program with one pipe to the parent, waits for it, and finds program files along PATH.
// In spawn_with_pipe two guards own the pipe ends, spawn_actions carries the redirection into the
// child, and a stream takes over the parent's end before the child starts. The child's process id
// then goes to wait_for_child, which collects it. The search functions are separate steps:
// directories come from PATH, candidates from a directory and a name, and is_program_file tests
// each candidate. The two interpreter functions answer none, since no shell takes part.
extern char **environ;

namespace trove::platform {
namespace {

// Sole owner of a descriptor, with -1 for none. Copying is deleted because two owners would close
// the same number twice, perhaps after it had been given to another file.
class unique_fd {
  public:
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(const unique_fd &) = delete;
    unique_fd &operator=(const unique_fd &) = delete;
    ~unique_fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_;
};

class spawn_actions {
  public:
    spawn_actions() : error_(posix_spawn_file_actions_init(&actions_)) {}
    spawn_actions(const spawn_actions &) = delete;
    spawn_actions &operator=(const spawn_actions &) = delete;
    ~spawn_actions() {
        if (error_ == 0) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    /// 0, or the error code of the set-up or of the redirection.
    int redirect(int from, int to) {
        // After a failed set-up the actions are not initialised, so they must not be touched; the
        // first error is kept and returned.
        if (error_ == 0) {
            error_ = posix_spawn_file_actions_adddup2(&actions_, from, to);
        }
        return error_;
    }
    const posix_spawn_file_actions_t *get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
    int error_;
};

// The pointers lead into words, which must outlive the vector and stay unchanged while it is used.
// The closing null marks the end for posix_spawn.
std::vector<char *> argument_vector(const std::vector<std::string> &words) {
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (const std::string &word : words) {
        // posix_spawn takes pointers to non-const characters but does not write through them.
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

spawn_status spawn_with_pipe(const std::string &program, const std::vector<std::string> &words,
                             bool write_mode, child_process &child, int &error) {
    int ends[2];
    // Both ends close on exec, so that no other child ever holds this pipe open; the
    // redirection below gives the child its own copy.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return spawn_status::pipe_failed;
    }
    unique_fd read_end(ends[0]);
    unique_fd write_end(ends[1]);
    // A child that is written to reads from the pipe, so in write mode it gets the read end.
    unique_fd &child_end = write_mode ? read_end : write_end;
    unique_fd &parent_end = write_mode ? write_end : read_end;
    spawn_actions actions;
    // The duplicate made by dup2 lacks the close-on-exec flag, so it survives into the program
    // while the original ends close.
    error = actions.redirect(child_end.get(), write_mode ? STDIN_FILENO : STDOUT_FILENO);
    if (error != 0) {
        return spawn_status::redirect_failed;
    }
    // Made before the child starts, so a failure here leaves no process to stop.
    std::FILE *stream = ::fdopen(parent_end.get(), write_mode ? "w" : "r");
    if (stream == nullptr) {
        error = errno;
        return spawn_status::pipe_failed;
    }
    // The stream now owns the descriptor; without the release it would be closed a second time.
    parent_end.release();
    std::setvbuf(stream, nullptr, _IONBF, 0);
    pid_t pid = 0;
    std::vector<char *> argv = argument_vector(words);
    // posix_spawn returns its error code and need not set errno.
    error = ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0) {
        std::fclose(stream);
        return spawn_status::start_failed;
    }
    // The guard closes the parent's copy of the child's end on return. A copy left open would keep
    // a reading parent from ever seeing the end of the output.
    child.stream = stream;
    child.id = pid;
    return spawn_status::started;
}

wait_status wait_for_child(int64_t id, int &exit_code) {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(static_cast<pid_t>(id), &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return wait_status::failed;
    }
    if (!WIFEXITED(status)) {
        // Ended by a signal: POSIX has no exit code for it.
        return wait_status::no_exit_code;
    }
    // Success also reaps the child, so the id must not be waited for again.
    exit_code = WEXITSTATUS(status);
    return wait_status::exited;
}

std::vector<std::string> program_search_directories() {
    std::vector<std::string> directories;
    const char *path = std::getenv("PATH");
    if (path == nullptr) {
        return directories;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view element = rest.substr(0, colon);
        // Empty elements are dropped: "/bin::/usr/bin" gives "/bin" and "/usr/bin".
        if (!element.empty()) {
            directories.emplace_back(element);
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return directories;
}

// "bin/tool" is not such a path although it has a slash; "./bin/tool" is.
bool names_program_path(std::string_view name) {
    return name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
}

std::string program_path(std::string_view name) {
    return std::string(name);
}

std::vector<std::string> program_candidates(std::string_view dir, std::string_view name) {
    std::string candidate(dir);
    candidate += '/';
    candidate += name;
    return {candidate};
}

bool is_program_file(const std::string &path) {
    struct stat info {};
    // stat follows links, so a link to an executable regular file passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Programs start straight from their words: no command interpreter ever reads them.
std::optional<std::vector<std::string>> interpreter_words(const std::vector<std::string> &) {
    return std::nullopt;
}

std::optional<size_t> interpreter_unsafe_word(const std::string &,
                                              const std::vector<std::string> &) {
    return std::nullopt;
}

}  // namespace trove::platform
