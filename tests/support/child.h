// Support for tests that run the programs: a temporary tree of real files and a child
// process whose output, errors and exit status are collected.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

struct run_result {
    int status = -1;  // the exit status, or 128 + the signal that ended the child
    std::string out;
    std::string err;
};

/// Runs program with args in the environment env (only those NAME=VALUE entries), input on
/// its standard input; waits at most timeout_seconds before killing it.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input = "",
                       int timeout_seconds = 60);

/// A program of the build (bin/NAME).
std::string built_program(const std::string &name);

/// A child that keeps running until stop(): holds what it opened (the shared block) meanwhile.
class background_child {
  public:
    background_child(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<std::string> &env);
    ~background_child();
    background_child(const background_child &) = delete;
    background_child &operator=(const background_child &) = delete;
    /// Waits until the child printed a line on its standard output (it is ready); false on
    /// time-out or exit.
    bool wait_ready(int timeout_seconds = 30);
    /// Closes its standard input and waits for it; the exit status.
    int stop();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

/// A temporary directory, removed with everything in it.
class temp_tree {
  public:
    explicit temp_tree(const std::string &prefix = "trove-test");
    ~temp_tree();
    temp_tree(const temp_tree &) = delete;
    temp_tree &operator=(const temp_tree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &relative) const { return root_ + "/" + relative; }
    /// Writes the file, making its directories; its full name.
    std::string write(const std::string &relative, const std::string &content) const;
    std::string mkdir(const std::string &relative) const;
    std::string read(const std::string &relative) const;

  private:
    std::string root_;
};

/// A shared-block name no other test process uses.
std::string unique_block_name(const std::string &tag);

}  // namespace test_support
