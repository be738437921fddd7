// Child processes on POSIX: fork and exec with three pipes, poll for the outputs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "child.h"

// Starts programs with fork and exec, their three standard streams joined to this process by
// pipes. start_child() makes the pipes and the process, exchange() feeds the input and gathers
// both outputs under one deadline, and collect() adds the kill on time-out and the wait that
// yields the status. run_program() goes through all of these in one call, while background_child
// keeps the process and pipe ends between calls and reaches collect() only in finish(). A
// descriptor or pid of -1 marks one that is closed, handed on or already waited for.
extern char **environ;

namespace test_support {

namespace {

using steady = std::chrono::steady_clock;

// The pointers lead into texts, which must stay alive and unchanged until exec; the closing null
// is the end mark that exec needs.
std::vector<char *> c_strings(const std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (const std::string &text : texts) {
        out.push_back(const_cast<char *>(text.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

int exit_status(int raw) {
    // A child killed by SIGKILL (9) gives 128 + 9 = 137, the value of killed_status; one that
    // called abort() (signal 6) gives 134.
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
            // Close-on-exec keeps the pipe ends out of other programs started meanwhile; a stray
            // copy of a write end would hold back the end of file.
            if (pipe2(pair, O_CLOEXEC) != 0) {
                return false;
            }
        }
        return true;
    }
    // Closes whatever is still held, also after open() failed half way; ends that were taken are
    // -1 and are passed over.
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

std::string name_of(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

/// Starts program in a child whose standard streams are the pipes' child ends; -1 when no
/// pipe or process could be made. The child ends with 127 when the program cannot start.
pid_t start_child(child_pipes &pipes, const std::string &program,
                  const std::vector<std::string> &argv, const std::vector<std::string> &env,
                  const run_options *options) {
    if (!pipes.open()) {
        return -1;
    }
    std::vector<char *> c_argv = c_strings(argv);
    std::vector<char *> c_env = c_strings(env);
    // A child may end without reading its input. Writing to it then fails with an error that
    // exchange() handles, where the default action of SIGPIPE would end the test program.
    signal(SIGPIPE, SIG_IGN);
    // Empties the stdio buffers before the fork, so that the child has no copy of pending text
    // that before_exec could write a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    // The parent, or a failed fork with -1. The child's ends must be closed here, or the parent's
    // own copies of the write ends would keep the outputs from ever reaching end of file.
    if (pid != 0) {
        for (int stream = 0; stream < 3; ++stream) {
            close_fd(pipes.child_end(stream));
        }
        return pid;
    }
    for (int stream = 0; stream < 3; ++stream) {
        // The copy that dup2 makes does not carry close-on-exec, so the standard streams stay open
        // in the new program while the original pipe ends close.
        dup2(pipes.child_end(stream), stream);
    }
    // Done before exec, so a relative program path with a directory is resolved from the new
    // directory.
    if (options != nullptr && !options->cwd.empty() && chdir(options->cwd.c_str()) != 0) {
        _exit(126);
    }
    if (options != nullptr && options->before_exec) {
        options->before_exec();
    }
    if (program.find('/') == std::string::npos) {
        // The search follows the child's PATH, as its shell's would.
        for (const std::string &entry : env) {
            if (name_of(entry) == "PATH") {
                // execvpe searches the PATH of the calling process, not the one in the environment
                // it passes on; the 5 skips "PATH=".
                setenv("PATH", entry.c_str() + 5, 1);
            }
        }
        execvpe(program.c_str(), c_argv.data(), c_env.data());
    } else {
        execve(program.c_str(), c_argv.data(), c_env.data());
    }
    // Reached only when exec failed. _exit leaves out the at-exit handlers and buffers copied from
    // the test program.
    _exit(127);
}

/// Feeds input and collects both outputs until both close or the deadline passes; false
/// on time-out. Closes the three descriptors.
bool exchange(int in, int out, int err, const std::string &input, run_result &result,
              steady::time_point deadline) {
    std::size_t written = 0;
    // Both outputs are watched while input is written, since a child blocked on a full output pipe
    // might stop reading. poll skips negative descriptors, so a closed stream drops out by its -1.
    pollfd polls[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    if (input.empty()) {
        // With nothing to send, the child sees end of file at once.
        close_fd(polls[2].fd);
    }
    char buffer[65536];
    bool in_time = true;
    while (polls[0].fd >= 0 || polls[1].fd >= 0) {
        // Taken anew each round, so the limit covers the whole exchange and not each wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        if (left.count() <= 0 || poll(polls, 3, static_cast<int>(left.count())) <= 0) {
            in_time = false;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (polls[i].fd >= 0 && (polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                // A hang-up can arrive with data still in the pipe; the stream is closed only when
                // read has no more to give.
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
            // A failed write counts as all input sent, which closes the pipe: the child no longer
            // reads, but its outputs are still collected.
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
        // No process was made; the default status of -1 tells this from the 127 of a program that
        // could not start.
        return result;
    }
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    if (!exchange(in, out, err, input, result, deadline)) {
        result.timed_out = true;
        ::kill(pid, SIGKILL);
    }
    int raw = 0;
    // Needed after a kill as well, to remove the ended process and get its status.
    waitpid(pid, &raw, 0);
    result.status = exit_status(raw);
    return result;
}

}  // namespace

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const run_options &options) {
    std::vector<std::string> argv{options.argv0.empty() ? program : options.argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> env =
        options.inherit_environment ? environment_with(options.env) : options.env;
    child_pipes pipes;
    const pid_t pid = start_child(pipes, program, argv, env, &options);
    // Taking the ends moves them out of pipes, whose destructor would otherwise close them too;
    // collect() has them closed.
    const int in = pipes.take_parent_end(0);
    const int out = pipes.take_parent_end(1);
    const int err = pipes.take_parent_end(2);
    return collect(pid, in, out, err, options.input, options.timeout_seconds);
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

std::string this_program() {
    // The kernel's link names the running file whatever argv[0] or the working directory is.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::vector<std::string> current_environment() {
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    return env;
}

struct background_child::process {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};

background_child::background_child(const std::string &program, const std::vector<std::string> &args,
                                   const std::vector<std::string> &env)
    : process_(std::make_unique<process>()) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    child_pipes pipes;
    process_->pid = start_child(pipes, program, argv, env, nullptr);
    process_->in = pipes.take_parent_end(0);
    process_->out = pipes.take_parent_end(1);
    process_->err = pipes.take_parent_end(2);
}

background_child::background_child(background_child &&other) noexcept = default;

background_child::~background_child() {
    // process_ is null after a move, and pid is -1 after stop() or finish(), so only a child not
    // yet waited for is ended here.
    if (process_ && process_->pid > 0) {
        kill();
        stop();
    }
}

bool background_child::wait_ready(int timeout_seconds) {
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    pollfd p{process_->out, POLLIN, 0};
    for (char c = 0; c != '\n';) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        // Reads byte by byte so that nothing after the newline is taken; later output stays in the
        // pipe for finish().
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            read(process_->out, &c, 1) != 1) {
            return false;
        }
    }
    return true;
}

void background_child::kill() {
    // The check matters: kill with a pid of -1 would signal every process this user may signal.
    // The pid is kept, so that stop() can still wait and return 137.
    if (process_->pid > 0) {
        ::kill(process_->pid, SIGKILL);
    }
}

int background_child::stop() {
    if (process_->pid <= 0) {
        return -1;
    }
    // End of file on its input is the sign to leave for a child that waits on it, as block_holder
    // does.
    close_fd(process_->in);
    close_fd(process_->out);
    close_fd(process_->err);
    int raw = 0;
    waitpid(process_->pid, &raw, 0);
    process_->pid = -1;
    return exit_status(raw);
}

run_result background_child::finish(int timeout_seconds) {
    process &p = *process_;
    const pid_t pid = p.pid;
    // Cleared first, so the destructor neither kills nor waits again for a pid that collect() has
    // waited for.
    p.pid = -1;
    close_fd(p.in);
    const int out = p.out, err = p.err;
    p.out = p.err = -1;
    return collect(pid, -1, out, err, "", timeout_seconds);
}

void remove_blocks(const std::string &base) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        // The character after base must be '.' or '_', so base "trove-a-1" matches "trove-a-1.x"
        // but not "trove-a-12.x", which belongs to another name.
        if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
            (name[base.size()] == '.' || name[base.size()] == '_')) {
            shm_unlink(("/" + name).c_str());
        }
    }
}

}  // namespace test_support
