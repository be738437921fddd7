#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern char **environ;

namespace test_support {

namespace {

using steady = std::chrono::steady_clock;

std::vector<char *> c_strings(const std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (const std::string &text : texts) {
        out.push_back(const_cast<char *>(text.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

int exit_status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

void close_fd(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

/// The three standard streams of a child: [0] is its input, [1] its output, [2] its errors;
/// each holds the child's end and the parent's end.
struct child_pipes {
    int fds[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    bool open() {
        for (auto &pair : fds) {
            if (pipe2(pair, O_CLOEXEC) != 0) {
                return false;
            }
        }
        return true;
    }
    ~child_pipes() {
        for (auto &pair : fds) {
            close_fd(pair[0]);
            close_fd(pair[1]);
        }
    }
    int &child_end(int stream) { return fds[stream][stream == 0 ? 0 : 1]; }
    /// The parent's end, which the caller now owns.
    int take_parent_end(int stream) {
        int &end = fds[stream][stream == 0 ? 1 : 0];
        const int fd = end;
        end = -1;
        return fd;
    }
};

/// Forks a child whose standard streams are the pipes' child ends and which then runs
/// child_part (which should not return); -1 when no pipe or process could be made.
pid_t start_child(child_pipes &pipes, const std::function<void()> &child_part) {
    if (!pipes.open()) {
        return -1;
    }
    signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int stream = 0; stream < 3; ++stream) {
            dup2(pipes.child_end(stream), stream);
        }
        // A child that never execs must not hold the ends that tell the parent its end.
        for (auto &pair : pipes.fds) {
            close(pair[0]);
            close(pair[1]);
        }
        child_part();
        _exit(127);
    }
    for (int stream = 0; stream < 3; ++stream) {
        close_fd(pipes.child_end(stream));
    }
    return pid;
}

/// Feeds input and collects both outputs until both close or the deadline passes; false
/// on time-out. Closes the three descriptors.
bool exchange(int in, int out, int err, const std::string &input, run_result &result,
              steady::time_point deadline) {
    std::size_t written = 0;
    pollfd polls[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    if (input.empty()) {
        close_fd(polls[2].fd);
    }
    char buffer[65536];
    bool in_time = true;
    while (polls[0].fd >= 0 || polls[1].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        if (left.count() <= 0 || poll(polls, 3, static_cast<int>(left.count())) <= 0) {
            in_time = false;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (polls[i].fd >= 0 && (polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    close_fd(polls[i].fd);
                }
            }
        }
        if (polls[2].fd >= 0 && (polls[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : input.size();
            if (written >= input.size()) {
                close_fd(polls[2].fd);
            }
        }
    }
    for (pollfd &p : polls) {
        close_fd(p.fd);
    }
    return in_time;
}

/// Collects what the child writes, kills it at the deadline, and waits for its end.
run_result collect(pid_t pid, int in, int out, int err, const std::string &input,
                   int timeout_seconds) {
    run_result result;
    if (pid < 0) {
        return result;
    }
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    if (!exchange(in, out, err, input, result, deadline)) {
        result.timed_out = true;
        kill(pid, SIGKILL);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = exit_status(raw);
    return result;
}

run_result run_with_pipes(const std::function<void()> &child_part, const std::string &input,
                          int timeout_seconds) {
    child_pipes pipes;
    const pid_t pid = start_child(pipes, child_part);
    const int in = pipes.take_parent_end(0);
    const int out = pipes.take_parent_end(1);
    const int err = pipes.take_parent_end(2);
    return collect(pid, in, out, err, input, timeout_seconds);
}

std::string name_of(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const run_options &options) {
    std::vector<std::string> argv{options.argv0.empty() ? program : options.argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> env =
        options.inherit_environment ? environment_with(options.env) : options.env;
    std::vector<char *> c_argv = c_strings(argv);
    std::vector<char *> c_env = c_strings(env);
    return run_with_pipes(
        [&] {
            if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
                _exit(126);
            }
            if (options.before_exec) {
                options.before_exec();
            }
            if (program.find('/') == std::string::npos) {
                // The search follows the child's PATH, as its shell's would.
                for (const std::string &entry : env) {
                    if (name_of(entry) == "PATH") {
                        setenv("PATH", entry.c_str() + 5, 1);
                    }
                }
                execvpe(program.c_str(), c_argv.data(), c_env.data());
            } else {
                execve(program.c_str(), c_argv.data(), c_env.data());
            }
        },
        options.input, options.timeout_seconds);
}

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input,
                       int timeout_seconds) {
    run_options options;
    options.env = env;
    options.input = input;
    options.timeout_seconds = timeout_seconds;
    return run_program(program, args, options);
}

run_result run_in_child(const std::function<int()> &body, int timeout_seconds) {
    return run_with_pipes(
        [&] {
            const int status = body();
            std::fflush(nullptr);
            std::exit(status);
        },
        "", timeout_seconds);
}

std::string built_program(const std::string &name) {
    return std::string(TROVE_TEST_BIN_DIR) + "/" + name;
}

std::vector<std::string> environment_with(const std::vector<std::string> &changes) {
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    for (const std::string &change : changes) {
        const std::string name = name_of(change);
        std::erase_if(env, [&](const std::string &entry) { return name_of(entry) == name; });
        if (change.find('=') != std::string::npos) {
            env.push_back(change);
        }
    }
    return env;
}

background_child::background_child(const std::string &program, const std::vector<std::string> &args,
                                   const std::vector<std::string> &env) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> c_argv = c_strings(argv);
    std::vector<char *> c_env = c_strings(env);
    child_pipes pipes;
    pid_ = start_child(pipes, [&] { execve(program.c_str(), c_argv.data(), c_env.data()); });
    in_ = pipes.take_parent_end(0);
    out_ = pipes.take_parent_end(1);
    err_ = pipes.take_parent_end(2);
}

background_child::background_child(const std::function<int()> &body) {
    child_pipes pipes;
    pid_ = start_child(pipes, [&] {
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    });
    in_ = pipes.take_parent_end(0);
    out_ = pipes.take_parent_end(1);
    err_ = pipes.take_parent_end(2);
}

background_child::background_child(background_child &&other) noexcept
    : pid_(other.pid_), in_(other.in_), out_(other.out_), err_(other.err_) {
    other.pid_ = -1;
    other.in_ = other.out_ = other.err_ = -1;
}

background_child::~background_child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        stop();
    }
}

bool background_child::wait_ready(int timeout_seconds) {
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    pollfd p{out_, POLLIN, 0};
    for (char c = 0; c != '\n';) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            read(out_, &c, 1) != 1) {
            return false;
        }
    }
    return true;
}

int background_child::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    return exit_status(raw);
}

run_result background_child::finish(int timeout_seconds) {
    const pid_t pid = pid_;
    pid_ = -1;
    const int in = in_, out = out_, err = err_;
    in_ = out_ = err_ = -1;
    if (in >= 0) {
        close(in);
    }
    return collect(pid, -1, out, err, "", timeout_seconds);
}

std::string unique_block_name(const std::string &tag) {
    static std::atomic<int> counter{0};
    // The clock tells this run from an earlier one of the same process number, whose child
    // killed by a signal may have left its block behind.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return "trove-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(now.count());
}

void remove_blocks(const std::string &base) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
            (name[base.size()] == '.' || name[base.size()] == '_')) {
            shm_unlink(("/" + name).c_str());
        }
    }
}

}  // namespace test_support
