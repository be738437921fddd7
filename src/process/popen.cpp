// popen and pclose: children started straight from their words, with the list of children
// shared by every thread of the process.
#include "process/popen.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/process.h"
#include "process/cmdline.h"

namespace trove {
namespace {

struct process_entry {
    std::FILE *stream;
    int64_t process;
};

/// The children started and not yet closed; the lock guards every access to the list.
struct process_registry {
    std::mutex lock;
    std::vector<process_entry> entries;
};

process_registry &process_list() {
    static process_registry registry;
    return registry;
}

void add_process(const process_entry &entry) {
    process_registry &list = process_list();
    std::lock_guard<std::mutex> guard(list.lock);
    list.entries.push_back(entry);
}

/// The process of stream's entry, which is taken off the list.
std::optional<int64_t> remove_process(std::FILE *stream) {
    process_registry &list = process_list();
    std::lock_guard<std::mutex> guard(list.lock);
    for (auto entry = list.entries.begin(); entry != list.entries.end(); ++entry) {
        if (entry->stream == stream) {
            int64_t process = entry->process;
            list.entries.erase(entry);
            return process;
        }
    }
    return std::nullopt;
}

/// True for write mode, false for read mode, nullopt after the message for neither.
std::optional<bool> write_mode_of(const char *mode) {
    if (std::strchr(mode, 'w') != nullptr) {
        return true;
    }
    if (std::strchr(mode, 'r') != nullptr) {
        return false;
    }
    std::fprintf(stderr, "popen: invalid mode %s\n", mode);
    errno = EINVAL;
    return std::nullopt;
}

std::FILE *start_child(const std::string &program, const std::vector<std::string> &words,
                       bool write_mode) {
    // A batch file's arguments pass through the command interpreter, which would act on its
    // special characters in a name as on its own syntax.
    if (std::optional<size_t> unsafe = platform::interpreter_unsafe_word(program, words)) {
        std::fprintf(stderr,
                     "warning: popen: `%s' holds one of & | < > ^ %% \" ! that the command "
                     "interpreter would read as syntax; %s is not started.\n",
                     words[*unsafe].c_str(), program.c_str());
        errno = EINVAL;
        return nullptr;
    }
    platform::child_process child;
    int error = 0;
    switch (platform::spawn_with_pipe(program, words, write_mode, child, error)) {
        case platform::spawn_status::started:
            add_process({child.stream, child.id});
            return child.stream;
        case platform::spawn_status::pipe_failed:
            std::fputs("popen: error CreatePipe\n", stderr);
            break;
        case platform::spawn_status::redirect_failed:
            std::fputs(write_mode ? "popen: error DuplicateHandle father_out\n"
                                  : "popen: error DuplicateHandle father_in\n",
                       stderr);
            break;
        case platform::spawn_status::start_failed:
            std::fprintf(stderr, "popen: CreateProcess %x\n", static_cast<unsigned>(error));
            break;
    }
    errno = error;
    return nullptr;
}

/// The words of command when it is exactly one command.
std::optional<command_words> single_command(const char *command) {
    if (command == nullptr) {
        return std::nullopt;
    }
    int count = 0;
    std::optional<command_list> commands = parse_cmdline(command, nullptr, nullptr, count);
    if (count != 1) {
        // A pipeline is refused without a message; a parse error printed its own.
        if (count > 1) {
            errno = EINVAL;
        }
        free_commands(commands, count);
        return std::nullopt;
    }
    return std::move(commands->front());
}

// Whether `name`, a program named without a directory, is a program file of the current
// directory (with the system's program extensions).
bool in_current_directory(const std::string &name) {
    if (platform::names_program_path(name)) {
        return false;
    }
    for (const std::string &candidate : platform::program_candidates(".", name)) {
        if (platform::is_program_file(candidate)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::FILE *popen(const char *command, const char *mode) {
    std::optional<command_words> words = single_command(command);
    return words ? popen_words(*words, mode) : nullptr;
}

std::FILE *popen_with_argument(const char *command, const std::string &last, const char *mode) {
    std::optional<command_words> words = single_command(command);
    if (!words) {
        return nullptr;
    }
    words->push_back(last);
    return popen_words(*words, mode);
}

std::FILE *popen_words(const std::vector<std::string> &words, const char *mode) {
    if (words.empty() || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // The whole first word names the program: cutting it at a blank would start another.
    std::optional<std::string> program = find_program_file(words.front());
    if (!program) {
        // A built-in command of the system's command interpreter, where there is one; but not
        // a program of the current directory, which the interpreter would look for there first.
        std::optional<std::vector<std::string>> through = platform::interpreter_words(words);
        if (through && !in_current_directory(words.front())) {
            if (std::optional<std::string> interpreter = find_program_file(through->front())) {
                std::optional<bool> write_mode = write_mode_of(mode);
                return write_mode ? start_child(*interpreter, *through, *write_mode) : nullptr;
            }
        }
        errno = ENOENT;
        return nullptr;
    }
    std::optional<bool> write_mode = write_mode_of(mode);
    if (!write_mode) {
        return nullptr;
    }
    return start_child(*program, words, *write_mode);
}

int pclose(std::FILE *stream) {
    std::optional<int64_t> process = remove_process(stream);
    if (!process) {
        std::fputs("pclose: error, file not found.", stderr);
        return -1;
    }
    std::fclose(stream);
    int exit_code = 0;
    switch (platform::wait_for_child(*process, exit_code)) {
        case platform::wait_status::exited:
            return exit_code;
        case platform::wait_status::failed:
            std::fputs("pclose: error, process still active\n", stderr);
            return -1;
        case platform::wait_status::no_exit_code:
            break;
    }
    std::fputs("pclose: can't get process exit code\n", stderr);
    return -1;
}

}  // namespace trove
