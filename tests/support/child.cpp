#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {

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

pid_t spawn(const std::string &program, const std::vector<std::string> &args,
            const std::vector<std::string> &env, int in[2], int out[2], int err[2]) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> c_argv = c_strings(argv);
    std::vector<char *> c_env = c_strings(env);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (err != nullptr) {
            dup2(err[1], 2);
        }
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            close(fd);
        }
        if (err != nullptr) {
            close(err[0]);
            close(err[1]);
        }
        execve(program.c_str(), c_argv.data(), c_env.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (err != nullptr) {
        close(err[1]);
    }
    return pid;
}

/// Feeds input and collects both outputs until both close or the deadline passes.
bool exchange(int in, int out, int err, const std::string &input, run_result &result,
              std::chrono::steady_clock::time_point deadline) {
    std::size_t written = 0;
    pollfd polls[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    if (input.empty()) {
        close(in);
        polls[2].fd = -1;
    }
    char buffer[65536];
    while (polls[0].fd >= 0 || polls[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(polls, 3, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (polls[i].fd >= 0 && (polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    close(polls[i].fd);
                    polls[i].fd = -1;
                }
            }
        }
        if (polls[2].fd >= 0 && (polls[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : input.size();
            if (written >= input.size()) {
                close(in);
                polls[2].fd = -1;
            }
        }
    }
    if (polls[2].fd >= 0) {
        close(in);
    }
    return true;
}

}  // namespace

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input,
                       int timeout_seconds) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = spawn(program, args, env, in, out, err);
    run_result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    if (!exchange(in[1], out[0], err[0], input, result, deadline)) {
        kill(pid, SIGKILL);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = exit_status(raw);
    return result;
}

std::string built_program(const std::string &name) {
    return std::string(TROVE_TEST_BIN_DIR) + "/" + name;
}

background_child::background_child(const std::string &program, const std::vector<std::string> &args,
                                   const std::vector<std::string> &env) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return;
    }
    pid_ = spawn(program, args, env, in, out, nullptr);
    in_ = in[1];
    out_ = out[0];
}

background_child::~background_child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        stop();
    }
}

bool background_child::wait_ready(int timeout_seconds) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeout_seconds * 1000) <= 0) {
        return false;
    }
    char c;
    return read(out_, &c, 1) == 1;
}

int background_child::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    close(in_);
    close(out_);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    return exit_status(raw);
}

temp_tree::temp_tree(const std::string &prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
        root_ = pattern;
    }
}

temp_tree::~temp_tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string temp_tree::write(const std::string &relative, const std::string &content) const {
    const std::string name = path(relative);
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << content;
    return name;
}

std::string temp_tree::mkdir(const std::string &relative) const {
    std::filesystem::create_directories(path(relative));
    return path(relative);
}

std::string temp_tree::read(const std::string &relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string unique_block_name(const std::string &tag) {
    static std::atomic<int> counter{0};
    return "trove-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

}  // namespace test_support
