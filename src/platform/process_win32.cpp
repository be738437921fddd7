// Child processes on Windows: CreateProcessA with one end of an anonymous pipe in place of a
// standard handle. A program's words are quoted so that the C runtime of the child splits
// them back into the same words; a batch file runs under the command interpreter, whose own
// syntax no argument may carry.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/process.h"

namespace trove::platform {
namespace {

// Runs a program with a pipe in place of its standard input or output, and finds program files the
// Windows way. spawn_with_pipe has command_line build the one string that CreateProcessA takes:
// ordinary programs get quoting for the C runtime, batch files and explicit cmd calls get quoting
// for the interpreter. Interpreter quoting cannot protect special characters, so callers must ask
// interpreter_unsafe_word before they start such a command. The process handle stored in the child
// goes to wait_for_child, which closes it once the process has ended.
constexpr const char *program_extensions[] = {".com", ".exe", ".bat", ".cmd"};
/// What cmd.exe reads in a command line even between double quotes, or around them.
constexpr const char *interpreter_specials = "&|<>^%\"!\r\n";

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    // The length test comes first, as the subtraction below would otherwise point before the start
    // of text.
    if (text.size() < end.size()) {
        return false;
    }
    return std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 127 may have; hence
        // the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool is_batch_file(const std::string &program) {
    return ends_with_ignoring_case(program, ".bat") || ends_with_ignoring_case(program, ".cmd");
}

// Recognises a cmd call that the caller spelled out, as interpreter_words builds when COMSPEC
// names cmd.exe. The switch must be the second word.
bool is_interpreter(const std::string &program, const std::vector<std::string> &words) {
    return ends_with_ignoring_case(program, "cmd.exe") && words.size() >= 2 &&
           (words[1] == "/c" || words[1] == "/C");
}

std::string interpreter_path() {
    if (const char *comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
        return comspec;
    }
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, sizeof system);
    // When the buffer is too small, GetSystemDirectoryA returns the size it needs, so a length at
    // or above the buffer size means there is no usable path.
    return length != 0 && length < sizeof system ? std::string(system, length) + "\\cmd.exe"
                                                 : "cmd.exe";
}

/// One word as the C runtime's argument splitting reads it back: quotes only when needed,
/// backslashes doubled only before a quote.
std::string runtime_quoted(const std::string &word) {
    // An empty word needs quotes too, or it would vanish from the child's arguments.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        return word;
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows their meaning. Before a quote,
        // two of them become five: four that read back as two, and one that escapes the quote.
        // Before another character they stay two.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

/// A word for cmd.exe, which holds none of its specials: quoted where cmd would split it.
std::string interpreter_quoted(const std::string &word) {
    // Commas, semicolons, equals signs and parentheses matter here because cmd treats them as
    // separators or syntax, unlike the C runtime.
    if (!word.empty() && word.find_first_of(" \t,;=()") == std::string::npos) {
        return word;
    }
    return '"' + word + '"';
}

/// The command line of the child, and the program file that CreateProcessA starts.
std::string command_line(std::string &program, const std::vector<std::string> &words) {
    std::string inner;
    size_t first = 1;
    // The batch file becomes the first part of the inner command and program changes to the
    // interpreter. With tool.bat and the arguments "a b" and c, the inner text is "tool.bat" "a b"
    // c, and one more pair of quotes goes around it.
    if (is_batch_file(program)) {
        inner = '"' + program + '"';
        program = interpreter_path();
    } else if (is_interpreter(program, words)) {
        // Skips the interpreter's own name and its /c, since the line built at the end supplies
        // both again.
        first = 2;
    } else {
        // The first word is what the child sees as its own name; the file to start is passed to
        // CreateProcessA separately and may differ.
        std::string line = runtime_quoted(words.empty() ? program : words.front());
        for (size_t i = 1; i < words.size(); ++i) {
            line += ' ';
            line += runtime_quoted(words[i]);
        }
        return line;
    }
    for (size_t i = first; i < words.size(); ++i) {
        if (!inner.empty()) {
            inner += ' ';
        }
        inner += interpreter_quoted(words[i]);
    }
    // /s: the outer quotes are taken off and the rest is run as it stands; /d: no AutoRun.
    return runtime_quoted(program) + " /d /s /c \"" + inner + '"';
}

// Owns a handle and closes it once. Both null and INVALID_HANDLE_VALUE count as empty, because
// Win32 calls use either for failure.
class scoped_handle {
  public:
    explicit scoped_handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~scoped_handle() { reset(); }
    scoped_handle(const scoped_handle &) = delete;
    scoped_handle &operator=(const scoped_handle &) = delete;
    HANDLE get() const { return handle_; }
    // For calls that fill in a handle. Whatever is held would be overwritten without being closed,
    // so the object must be empty.
    HANDLE *out() { return &handle_; }
    HANDLE release() {
        HANDLE h = handle_;
        handle_ = nullptr;
        return h;
    }
    void reset() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

  private:
    HANDLE handle_;
};

/// An inheritable copy of a handle, for the child; null when there is none.
HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    // A process without a console may have no standard handles; null then goes to the child in
    // that place.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

// Takes ownership of end whether it succeeds or fails: the descriptor owns the handle once made,
// and the stream owns the descriptor, so each failure closes just the outermost owner.
std::FILE *parent_stream(HANDLE end, bool write_mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(end),
                                   _O_BINARY | (write_mode ? _O_WRONLY : _O_RDONLY));
    if (fd < 0) {
        CloseHandle(end);
        return nullptr;
    }
    std::FILE *stream = _fdopen(fd, write_mode ? "wb" : "rb");
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

}  // namespace

spawn_status spawn_with_pipe(const std::string &program, const std::vector<std::string> &words,
                             bool write_mode, child_process &child, int &error) {
    scoped_handle read_end;
    scoped_handle write_end;
    // Neither end is inheritable, so no other child ever holds this pipe open.
    if (!CreatePipe(read_end.out(), write_end.out(), nullptr, 0)) {
        error = static_cast<int>(GetLastError());
        return spawn_status::pipe_failed;
    }
    scoped_handle &parent_end = write_mode ? write_end : read_end;
    // Only this duplicate can be inherited. The parent's copy closes on return, since a reading
    // parent would otherwise never see the end of the output.
    scoped_handle child_end(inheritable(write_mode ? read_end.get() : write_end.get()));
    if (child_end.get() == nullptr) {
        error = static_cast<int>(GetLastError());
        return spawn_status::redirect_failed;
    }
    (write_mode ? read_end : write_end).reset();
    // The pipe fills one of the three places, so the parent's handle for that place is not
    // duplicated.
    scoped_handle in(write_mode ? nullptr : inheritable(GetStdHandle(STD_INPUT_HANDLE)));
    scoped_handle out(write_mode ? inheritable(GetStdHandle(STD_OUTPUT_HANDLE)) : nullptr);
    scoped_handle err(inheritable(GetStdHandle(STD_ERROR_HANDLE)));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The first flag makes the three handles below count; the second makes SW_HIDE count, so a
    // console child shows no window.
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = write_mode ? child_end.get() : in.get();
    startup.hStdOutput = write_mode ? out.get() : child_end.get();
    startup.hStdError = err.get();
    // A copy, because command_line replaces it with the interpreter's path for a batch file.
    std::string started = program;
    std::string line = command_line(started, words);
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer, which CreateProcessA demands. The TRUE lets
    // the child inherit the duplicates.
    if (!CreateProcessA(started.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        error = static_cast<int>(GetLastError());
        return spawn_status::start_failed;
    }
    // The thread handle is not used again, and closing it does not affect the running thread.
    CloseHandle(process.hThread);
    std::FILE *stream = parent_stream(parent_end.release(), write_mode);
    if (stream == nullptr) {
        error = static_cast<int>(GetLastError());
        // With no stream the caller could neither feed nor read the child, so it is ended instead
        // of being left to run unattended.
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return spawn_status::pipe_failed;
    }
    child.stream = stream;
    // The handle stays open on purpose of the later wait: it keeps the exit code available after
    // the process ends.
    child.id = reinterpret_cast<intptr_t>(process.hProcess);
    return spawn_status::started;
}

wait_status wait_for_child(int64_t id, int &exit_code) {
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(id));
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
        return wait_status::failed;
    }
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process, &code) != 0;
    // Closed before the result is judged, so the id is spent on either outcome and must not be
    // waited for again.
    CloseHandle(process);
    if (!known) {
        return wait_status::no_exit_code;
    }
    // Codes above the range of int turn negative: 0xC0000005 becomes -1073741819.
    exit_code = static_cast<int>(code);
    return wait_status::exited;
}

namespace {

// The directory of the running program, as the system names it; none when it cannot tell.
std::optional<std::string> own_directory() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return std::nullopt;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::nullopt : std::optional(path.substr(0, slash));
}

}  // namespace

std::vector<std::string> program_search_directories() {
    // The program's own directory, then PATH; never the current directory, where a program
    // planted among downloaded files would run in place of the installed one (as Windows
    // itself searches with NoDefaultCurrentDirectoryInExePath).
    std::vector<std::string> directories;
    if (std::optional<std::string> own = own_directory()) {
        directories.push_back(std::move(*own));
    }
    const char *path = std::getenv("PATH");
    std::string_view rest = path == nullptr ? std::string_view() : std::string_view(path);
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        std::string_view element = rest.substr(0, semicolon);
        if (!element.empty()) {
            directories.emplace_back(element);
        }
        rest =
            semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return directories;
}

// A drive prefix is enough, so "C:tool" counts, while "bin\tool" does not and goes through the
// search.
bool names_program_path(std::string_view name) {
    return name.starts_with('/') || name.starts_with('\\') ||
           (name.size() >= 2 && name[1] == ':') || name.starts_with("./") ||
           name.starts_with(".\\") || name.starts_with("../") || name.starts_with("..\\");
}

std::string program_path(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> program_candidates(std::string_view dir, std::string_view name) {
    std::string base(dir);
    base += '\\';
    base += name;
    std::replace(base.begin(), base.end(), '/', '\\');
    // A dot means that the name is tried just as given. Otherwise "tool" in "C:\bin" gives
    // C:\bin\tool.com, then .exe, .bat and .cmd, and this order decides which of several files
    // wins.
    if (name.find('.') != std::string_view::npos) {
        return {base};
    }
    std::vector<std::string> candidates;
    for (const char *extension : program_extensions) {
        candidates.push_back(base + extension);
    }
    return candidates;
}

// Checks existence and kind only; whether the system can run the file shows when CreateProcessA
// tries.
bool is_program_file(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::vector<std::string>> interpreter_words(const std::vector<std::string> &words) {
    const char *comspec = std::getenv("COMSPEC");
    // Unlike interpreter_path, this does not fall back to the system directory: without COMSPEC
    // there is no fallback command.
    if (comspec == nullptr || *comspec == '\0') {
        return std::nullopt;
    }
    std::vector<std::string> through{comspec, "/c"};
    through.insert(through.end(), words.begin(), words.end());
    return through;
}

std::optional<size_t> interpreter_unsafe_word(const std::string &program,
                                              const std::vector<std::string> &words) {
    const bool batch = is_batch_file(program);
    if (!batch && !is_interpreter(program, words)) {
        return std::nullopt;
    }
    // The program's own path becomes part of the command line too. Index 0 stands for it, even
    // when the first word is spelled differently.
    if (program.find_first_of(interpreter_specials) != std::string::npos) {
        return 0;
    }
    // Starts at the first word that command_line copies into the inner command: 1 after a batch
    // file's name, 2 after cmd and its /c. The two places must stay in step, or a word would go
    // unchecked.
    for (size_t i = batch ? 1 : 2; i < words.size(); ++i) {
        if (words[i].find_first_of(interpreter_specials) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace trove::platform
