// Small helpers for tests that start real child processes: temporary directories, scripts of
// the tests' own, environment and working-directory changes undone at scope end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace process_helpers {

/// The scripts kept beside these tests.
inline std::string scripts_dir() {
    return TROVE_TEST_SOURCE_DIR "/tests/process/scripts";
}

class temp_dir {
  public:
    temp_dir() {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/trove-proc-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

class scoped_env {
  public:
    scoped_env(std::string name, const std::optional<std::string> &value) : name_(std::move(name)) {
        if (const char *old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        set(value);
    }
    scoped_env(const scoped_env &) = delete;
    scoped_env &operator=(const scoped_env &) = delete;
    ~scoped_env() { set(old_); }

  private:
    void set(const std::optional<std::string> &value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

class scoped_cwd {
  public:
    explicit scoped_cwd(const std::string &dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    scoped_cwd(const scoped_cwd &) = delete;
    scoped_cwd &operator=(const scoped_cwd &) = delete;
    ~scoped_cwd() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

inline void write_file(const std::string &name, const std::string &text, mode_t mode = 0644) {
    {
        std::ofstream out(name, std::ios::binary);
        out << text;
    }
    ::chmod(name.c_str(), mode);
}

/// An executable shell script named name holding body after its first line.
inline void write_script(const std::string &name, const std::string &body) {
    write_file(name, "#!/bin/sh\n" + body, 0755);
}

inline std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string &name) {
    return std::filesystem::exists(name);
}

struct program_result {
    int status = -1;  // the exit status, or -1 when the program did not end normally
    std::string out;
    std::string err;
};

/// Runs program with args in dir, its standard output and error kept in files of scratch.
inline program_result run_program(const std::string &program, const std::vector<std::string> &args,
                                  const std::string &dir, const temp_dir &scratch) {
    std::string out_name = scratch / "stdout";
    std::string err_name = scratch / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    program_result result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = read_file(out_name);
    result.err = read_file(err_name);
    return result;
}

}  // namespace process_helpers
