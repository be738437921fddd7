// Support for tests that run programs or pieces of themselves in child processes: the child's
// output, errors and exit status are collected, and every child is bounded in time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct run_result {
    int status = -1;         // the exit status, or 128 + the signal that ended the child
    bool timed_out = false;  // killed at the time limit
    std::string out;
    std::string err;
};

/// How run_program starts its child.
struct run_options {
    /// NAME=VALUE entries: the child's whole environment, or with inherit_environment the
    /// changes to this process's own (see environment_with).
    std::vector<std::string> env;
    bool inherit_environment = false;
    std::string input;  // on the child's standard input
    std::string cwd;    // the child's working directory, when not empty
    std::string argv0;  // the child's argv[0], when not the program itself
    int timeout_seconds = 60;
    /// Runs in the child just before the program replaces it.
    std::function<void()> before_exec;
};

/// Runs program with args; a program without "/" is looked up in PATH.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const run_options &options);

/// Runs program with args in the environment env (only those NAME=VALUE entries), input on
/// its standard input; waits at most timeout_seconds before killing it.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input = "",
                       int timeout_seconds = 60);

/// Runs body in a forked child of this process. The child exits through std::exit with the
/// body's result, so that at-exit handlers run as at a program's end.
run_result run_in_child(const std::function<int()> &body, int timeout_seconds = 60);

/// A program of the build (bin/NAME).
std::string built_program(const std::string &name);

/// This process's environment with changes applied in order: NAME=VALUE sets NAME, a bare
/// NAME removes it.
std::vector<std::string> environment_with(const std::vector<std::string> &changes);

/// A child that runs beside the test until stop() or finish(); holds what it opened (the
/// shared block) meanwhile. Killed when the object goes.
class background_child {
  public:
    /// env is the child's whole environment (NAME=VALUE entries).
    background_child(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<std::string> &env);
    /// A forked child of this process that runs body and ends at once (_exit, no at-exit
    /// handlers: it shares what the test holds) with the body's result.
    explicit background_child(const std::function<int()> &body);
    ~background_child();
    background_child(const background_child &) = delete;
    background_child &operator=(const background_child &) = delete;
    background_child(background_child &&other) noexcept;
    background_child &operator=(background_child &&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits until the child printed a line on its standard output (it is ready), which is
    /// consumed; false on time-out or exit.
    bool wait_ready(int timeout_seconds = 30);
    /// Closes its standard input and output and waits for it; the exit status.
    int stop();
    /// Closes its standard input, collects its output and errors until it ends, killing it
    /// after timeout_seconds.
    run_result finish(int timeout_seconds = 60);

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
};

/// A shared-block name no other test process uses and no earlier run can have left behind.
std::string unique_block_name(const std::string &tag);

/// Removes the shared block and lock objects named after base, whatever became of the
/// processes that held them.
void remove_blocks(const std::string &base);

}  // namespace test_support
