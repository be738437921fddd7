// Support for tests that run programs or pieces of themselves in child processes: the child's
// output, errors and exit status are collected, and every child is bounded in time. Nothing
// here forks: a piece of a test runs in a child by re-running this test program on that one
// test, so the same tests run wherever processes can be started.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct run_result {
    int status = -1;         // the exit status, or on POSIX 128 + the signal that ended it
    bool timed_out = false;  // killed at the time limit
    std::string out;
    std::string err;
};

#ifdef _WIN32
constexpr bool on_win32 = true;
#else
constexpr bool on_win32 = false;
#endif

/// The status of a child that called abort(): the signal's on POSIX, the C runtime's code
/// on Win32.
#ifdef _WIN32
constexpr int aborted_status = 3;
#else
constexpr int aborted_status = 128 + 6;
#endif

/// The status of a child ended by background_child::kill() or at its time limit: the
/// signal's on POSIX, and the code TerminateProcess gives it on Win32.
constexpr int killed_status = 137;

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
    /// POSIX only (a Win32 child cannot run code of ours before the program): runs in the
    /// child just before the program replaces it. Set on Win32, the run fails with 127.
    std::function<void()> before_exec;
};

/// Runs program with args; a program without a directory is looked up in the child's PATH.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const run_options &options);

/// Runs program with args in the environment env (only those NAME=VALUE entries), input on
/// its standard input; waits at most timeout_seconds before killing it.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input = "",
                       int timeout_seconds = 60);

/// Runs body in a child: this test program started again on the running test alone, which
/// it replays up to this call and then runs body instead, ending through std::exit with the
/// body's result (at-exit handlers run as at a program's end). Whatever the test did before
/// is done again in the child, except that earlier run_in_child calls give the results they
/// gave here and temp_trees and unique_block_names are the same, so a body sees the test's
/// files and blocks. Every step of the test before the call must do the same again in the
/// child; a body must not call run_in_child itself.
run_result run_in_child(const std::function<int()> &body, int timeout_seconds = 60);

/// True in a child of run_in_child, while the test replays its steps before the body.
bool replaying();

/// A program of the build (bin/NAME, with the platform's suffix for programs).
std::string built_program(const std::string &name);

/// The file name of a program of the build, as its messages name it: NAME.exe on Win32.
inline std::string program_file_name(const std::string &name) {
    return on_win32 ? name + ".exe" : name;
}

/// This running test program.
std::string this_program();

/// This process's environment.
std::vector<std::string> current_environment();

/// This process's environment with changes applied in order: NAME=VALUE sets NAME, a bare
/// NAME removes it.
std::vector<std::string> environment_with(const std::vector<std::string> &changes);

/// A program that runs beside the test until stop() or finish(); holds what it opened (the
/// shared block) meanwhile. Killed when the object goes.
class background_child {
  public:
    /// env is the child's whole environment (NAME=VALUE entries).
    background_child(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<std::string> &env);
    ~background_child();
    background_child(const background_child &) = delete;
    background_child &operator=(const background_child &) = delete;
    background_child(background_child &&other) noexcept;
    background_child &operator=(background_child &&) = delete;

    /// Waits until the child printed a line on its standard output (it is ready), which is
    /// consumed; false on time-out or exit.
    bool wait_ready(int timeout_seconds = 30);
    /// Ends it at once, as a crash would (SIGKILL, TerminateProcess); its status is then
    /// killed_status.
    void kill();
    /// Closes its standard input and output and waits for it; the exit status.
    int stop();
    /// Closes its standard input, collects its output and errors until it ends, killing it
    /// after timeout_seconds.
    run_result finish(int timeout_seconds = 60);

    struct process;  // the platform's handles

  private:
    std::unique_ptr<process> process_;
};

/// A shared-block name no other test process uses and no earlier run can have left behind;
/// the same in a child of run_in_child as in the test that started it.
std::string unique_block_name(const std::string &tag);

/// Removes the shared block and lock objects named after base, whatever became of the
/// processes that held them (on Win32 they go with the last process that holds them).
void remove_blocks(const std::string &base);

}  // namespace test_support
