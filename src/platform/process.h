// Child processes started straight from an argument vector, with one pipe between parent and
// child, and the program files they start from. No command interpreter is ever involved.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trove::platform {

/// A started child: the parent's end of the pipe as a stream, and the process to wait for.
struct child_process {
    std::FILE *stream = nullptr;
    /// A process id on POSIX, a process handle on Windows.
    int64_t id = -1;
};

enum class spawn_status { started, pipe_failed, redirect_failed, start_failed };

/// Starts program with words as its argument vector. The far end of a new pipe replaces the
/// child's standard input (write_mode) or standard output; its other standard handles are the
/// parent's current ones. The parent's stream is unbuffered and is never inherited by later
/// children. On failure error holds the system's error code.
spawn_status spawn_with_pipe(const std::string &program, const std::vector<std::string> &words,
                             bool write_mode, child_process &child, int &error);

enum class wait_status { exited, no_exit_code, failed };

/// Waits, without a time limit, for the child to end; exit_code is set for wait_status::exited.
wait_status wait_for_child(int64_t id, int &exit_code);

/// The directories searched, in order, for a program named without a directory: PATH's (on
/// Win32 after the program's own directory); never the current directory.
std::vector<std::string> program_search_directories();
/// True when name is a path of its own (absolute, or relative to "." or ".."), used as it is.
bool names_program_path(std::string_view name);
/// Such a path as the system writes it (on Windows with '\\' for every '/').
std::string program_path(std::string_view name);
/// The files that may hold the program name in dir, in order of trial.
std::vector<std::string> program_candidates(std::string_view dir, std::string_view name);
/// An existing file, not a directory, that this process may execute.
bool is_program_file(const std::string &path);

/// The words that run a command whose program was not found through the system's command
/// interpreter, or none where there is no such fallback.
std::optional<std::vector<std::string>> interpreter_words(const std::vector<std::string> &words);
/// The first argument (index into words) that the command interpreter which runs program
/// would read as syntax; none when no interpreter is involved or every word is safe.
std::optional<size_t> interpreter_unsafe_word(const std::string &program,
                                              const std::vector<std::string> &words);

}  // namespace trove::platform
