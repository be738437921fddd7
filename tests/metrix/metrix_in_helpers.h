// Helpers of the converter's reader and driver tests: running code or the program in a child
// process with its output captured, temporary directories and small input files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "metrix/model.h"

namespace metrix_in_test {

struct child_result {
    int status = -1;  ///< exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

inline std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::string &name, const std::string &text) {
    std::ofstream(name, std::ios::binary) << text;
}

/// A fresh directory, removed with everything in it at the end of the test.
class temp_dir {
  public:
    temp_dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "metrix-in-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    /// The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::string path_;
};

// Runs the child's part with stdout and stderr sent to files; returns what it wrote.
inline child_result run_child(const std::function<void()> &child) {
    temp_dir capture;
    std::string out = capture / "out", err = capture / "err";
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        child();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    child_result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

/// Runs `body` in a child process with a fresh converter model.
inline child_result run_in_child(const std::function<void()> &body) {
    return run_child([&] {
        metrix::reset_model();
        body();
    });
}

/// Runs the metrix program in `dir` with the arguments and extra environment variables. The
/// shared block gets a name of this process's own.
inline child_result run_metrix(const std::string &dir, const std::vector<std::string> &args,
                               const std::map<std::string, std::string> &env = {},
                               const std::function<void()> &before_exec = {}) {
    return run_child([&] {
        if (before_exec)
            before_exec();
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        std::string shm = "metrix_in_" + std::to_string(getppid());
        setenv("TROVE_SHM_NAME", shm.c_str(), 1);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::string program = std::string(TROVE_TEST_BIN_DIR) + "/metrix";
        std::vector<char *> argv{program.data()};
        std::vector<std::string> copies(args);
        for (std::string &a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}

/// A stream holding `text`, as the readers get one from the library.
inline std::FILE *text_stream(const std::string &text) {
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

inline std::string data_file(const std::string &name) {
    return std::string(TROVE_TEST_DATA_DIR) + "/" + name;
}

/// An encoding file's text: the vector `name` with the given glyphs, .notdef elsewhere, and
/// `comment` as a line of its own after the first row of names.
inline std::string encoding_text(const std::string &name, const std::map<int, std::string> &glyphs,
                                 const std::string &comment = "") {
    std::string text = "/" + name + " [\n";
    for (int code = 0; code < 256; ++code) {
        auto found = glyphs.find(code);
        text += "/" + (found == glyphs.end() ? std::string(".notdef") : found->second);
        text += code % 8 == 7 ? "\n" : " ";
        if (code == 7 && !comment.empty())
            text += comment + "\n";
    }
    return text + "] def\n";
}

}  // namespace metrix_in_test
