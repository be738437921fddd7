#include "child_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "scripted_server_fixture.h"

extern char **environ;

namespace url_test {

namespace {

std::vector<char *> pointers(std::vector<std::string> &words) {
    std::vector<char *> result;
    for (auto &word : words) {
        result.push_back(word.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

child_result run_child(const std::vector<std::string> &argv,
                       const std::vector<std::string> &environment, const std::string &input,
                       const std::string &cwd) {
    temp_dir dir;
    std::string in = dir.write("in", input);
    std::vector<std::string> words = {"timeout", "60"};
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    auto args = pointers(words);
    auto envp = pointers(env);
    pid_t pid;
    child_result result;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(dir.file("out"));
    result.err = read_file(dir.file("err"));
    return result;
}

std::string built_program(const std::string &name) {
    return std::string(TROVE_TEST_BIN_DIR) + "/" + name;
}

}  // namespace url_test
