// Helpers of the format, configuration and variable tests: each case runs in a child process
// of its own, since the library reads its configuration once per process, and in a temporary
// tree of real files.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace formats_test {

/// A temporary directory, removed with everything in it.
class temp_tree {
  public:
    temp_tree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trove-fmt-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : "";
        // Readable by the unprivileged user that some cases switch to.
        if (!root_.empty())
            chmod(root_.c_str(), 0755);
    }
    ~temp_tree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    temp_tree(const temp_tree &) = delete;
    temp_tree &operator=(const temp_tree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &relative) const { return root_ + "/" + relative; }

    /// Writes the file (making its directories) and returns its full name.
    std::string write(const std::string &relative, const std::string &content) const {
        std::string name = path(relative);
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::ofstream(name, std::ios::binary) << content;
        return name;
    }
    std::string mkdir(const std::string &relative) const {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }

  private:
    std::string root_;
};

struct outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

inline void drain(int fds[2], std::string *texts[2]) {
    pollfd polls[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && poll(polls, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(polls[i].fd);
                polls[i].fd = -1;
                --open;
            }
        }
    }
    for (auto &p : polls) {
        if (p.fd >= 0)
            close(p.fd);
    }
}

inline int wait_status(pid_t pid) {
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid)
        return -1;
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

/// A shared-block name no earlier run can have left behind: a block that a child ended by
/// a signal never removes would otherwise be reused, configuration and all, by a later child
/// that happens to get the same name.
inline std::string unique_block_name() {
    static unsigned counter = 0;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return "trove-fmt-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

/// Removes the shared block and lock objects named after base, whatever became of the
/// processes that held them.
inline void remove_blocks(const std::string &base) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
            (name[base.size()] == '.' || name[base.size()] == '_')) {
            shm_unlink(("/" + name).c_str());
        }
    }
}

/// Runs body in a forked child with its own shared block and the given environment; the
/// body's result is the exit status. The child is stopped after a minute at most.
inline outcome run_child(const std::vector<std::pair<std::string, std::string>> &env,
                         const std::function<int()> &body) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    std::string block = unique_block_name();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        setenv("TROVE_SHM_NAME", block.c_str(), 1);
        for (const char *name : {"TROVE_DEBUG", "TROVE_DEBUG_OUTPUT", "TEXMFCNF", "TRV_DOT"}) {
            unsetenv(name);
        }
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        int status = body();
        std::fflush(nullptr);
        std::exit(status);
    }
    close(out[1]);
    close(err[1]);
    outcome result;
    int fds[2] = {out[0], err[0]};
    std::string *texts[2] = {&result.out, &result.err};
    drain(fds, texts);
    result.status = wait_status(pid);
    remove_blocks(block);
    return result;
}

/// The file name of the running test program, which opens the library's fatal messages.
inline std::string invocation_name() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

/// Switches a child to an unprivileged user when it runs as root, so that permission bits
/// count; false when that is impossible.
inline bool drop_root() {
    if (geteuid() != 0)
        return true;
    return setgid(65534) == 0 && setuid(65534) == 0;
}

}  // namespace formats_test
