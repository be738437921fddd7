// Child processes on Win32: CreateProcessA with three pipes, which the parent polls.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "child.h"
#include "files.h"

namespace test_support {

namespace {

using steady = std::chrono::steady_clock;

/// A handle closed when the object goes.
struct owned_handle {
    // Null and INVALID_HANDLE_VALUE both count as no handle, because Win32 functions differ in
    // which of them reports failure.
    HANDLE h = nullptr;
    owned_handle() = default;
    explicit owned_handle(HANDLE handle) : h(handle) {}
    owned_handle(owned_handle &&other) noexcept : h(other.h) { other.h = nullptr; }
    // Swapping leaves the old handle in other, whose destructor closes it. With a temporary on the
    // right, as make_pipe uses, that happens at the end of the statement.
    owned_handle &operator=(owned_handle &&other) noexcept {
        std::swap(h, other.h);
        return *this;
    }
    ~owned_handle() { close(); }
    // Resetting h makes a second close, or the destructor after it, do nothing. It also turns
    // valid() false, which is how drain remembers that a stream has ended.
    void close() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
        h = nullptr;
    }
    bool valid() const { return h != nullptr && h != INVALID_HANDLE_VALUE; }
};

/// One argument as the C runtime's parser reads it back: quotes around it when needed, and
/// backslashes doubled only where they come before a quote.
std::string quoted(const std::string &arg) {
    // An empty argument has to be quoted or it would vanish from the line. One without blanks or
    // quotes goes through unchanged, even with backslashes, since these are special only before a
    // quote.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. One backslash
        // before a quote becomes 2 * 1 + 1 = 3 of them: two stand for the backslash and the third
        // escapes the quote. Before other characters the count is kept.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end of the argument come before the closing quote, so they are doubled
    // too; otherwise an odd one would escape that quote and join the next argument to this one.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

std::string command_line(const std::vector<std::string> &argv) {
    std::string line;
    for (const std::string &arg : argv) {
        line += (line.empty() ? "" : " ") + quoted(arg);
    }
    return line;
}

std::string upper(std::string text) {
    for (char &c : text) {
        // toupper is undefined for negative values, which a plain char outside ASCII can have.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string name_of(const std::string &entry) {
    // The search starts at 1 because Win32 keeps entries whose names begin with an equals sign,
    // such as =C: for a drive's current directory. An entry with no further equals sign is a name
    // as a whole.
    return entry.substr(0, entry.find('=', 1));
}

// The name must be given in upper case, since only the entries are converted. The first match
// wins, a matching entry must have its equals sign, and an empty result means either an unset or
// an empty variable.
std::string value_of(const std::vector<std::string> &env, const std::string &name) {
    for (const std::string &entry : env) {
        if (upper(name_of(entry)) == name) {
            return entry.substr(name.size() + 1);
        }
    }
    return "";
}

/// The block CreateProcessA takes, sorted by name as Win32 asks. A Win32 process cannot
/// start without SystemRoot, so a whole environment made by a test gets this one's.
std::string environment_block(std::vector<std::string> env) {
    if (value_of(env, "SYSTEMROOT").empty()) {
        if (const char *root = std::getenv("SystemRoot")) {
            env.push_back(std::string("SystemRoot=") + root);
        }
    }
    // Names are compared in upper case because Win32 ignores case in them: Path and PATH are the
    // same variable.
    std::sort(env.begin(), env.end(), [](const std::string &a, const std::string &b) {
        return upper(name_of(a)) < upper(name_of(b));
    });
    std::string block;
    for (const std::string &entry : env) {
        block += entry;
        block += '\0';
    }
    // Each entry has its own terminator and one more ends the block: A=1 and B=2 become
    // A=1\0B=2\0\0.
    block += '\0';
    return block;
}

bool is_file(const std::string &name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // Directories are ruled out so that one named like the program does not end the search.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/// The program a name without a directory stands for, found in the child's PATH; the name as
/// it is otherwise.
std::string find_program(const std::string &program, const std::vector<std::string> &env) {
    if (program.find_first_of("/\\:") != std::string::npos) {
        // As a command line would be, a program named without its suffix is found with it.
        return is_file(program) || !is_file(program + ".exe") ? program : program + ".exe";
    }
    const std::string path = value_of(env, "PATH");
    // The bound is inclusive so that an empty last part counts too: "a;" gives a and then the
    // current directory, and an empty PATH gives the current directory once. For "a;b" the start
    // goes 0, 2, 4 and stops past the size of 3.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(';', start);
        end = end == std::string::npos ? path.size() : end;
        const std::string dir = path.substr(start, end - start);
        // Both spellings are tried in one directory before the next, so an earlier directory wins
        // whichever suffix matches.
        for (const char *suffix : {"", ".exe"}) {
            const std::string candidate = (dir.empty() ? "." : dir) + "\\" + program + suffix;
            if (is_file(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return program;
}

/// A started child: its process and the parent's ends of its three streams.
struct started {
    // Not valid when the start failed. collect, kill and stop test this handle before using the
    // process.
    owned_handle process;
    owned_handle in;
    owned_handle out;
    owned_handle err;
    /// Why it did not start, when it did not.
    std::string failure;
};

bool make_pipe(owned_handle &child_end, owned_handle &parent_end, bool child_reads) {
    // Both ends are created inheritable, and the parent's is then taken back. If the child
    // inherited the write end of its own input, it would hold that pipe open itself and never see
    // the end of input.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 1 << 16)) {
        return false;
    }
    child_end = owned_handle(child_reads ? read_end : write_end);
    parent_end = owned_handle(child_reads ? write_end : read_end);
    return SetHandleInformation(parent_end.h, HANDLE_FLAG_INHERIT, 0) != 0;
}

/// Starts the program; no process when it cannot start.
started start_child(const std::string &program, const std::vector<std::string> &argv,
                    const std::vector<std::string> &env, const std::string &cwd) {
    started child;
    // These close when the function returns, and they must: while the parent held a write end of
    // the child's output, the pipe would never break and drain would never report its end.
    owned_handle child_ends[3];
    if (!make_pipe(child_ends[0], child.in, true) || !make_pipe(child_ends[1], child.out, false) ||
        !make_pipe(child_ends[2], child.err, false)) {
        child.failure = "CreatePipe: error " + std::to_string(GetLastError()) + "\n";
        return child;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_ends[0].h;
    startup.hStdOutput = child_ends[1].h;
    startup.hStdError = child_ends[2].h;
    // CreateProcessA takes the line through a non-const pointer, so it needs a writable string
    // that lives through the call.
    std::string line = command_line(argv);
    std::string block = environment_block(env);
    // The file is passed apart from the command line, which lets argv[0] be any text the caller
    // wants.
    const std::string file = find_program(program, env);
    PROCESS_INFORMATION info{};
    if (CreateProcessA(file.c_str(), line.data(), nullptr, nullptr, TRUE, 0, block.data(),
                       cwd.empty() ? nullptr : cwd.c_str(), &startup, &info)) {
        child.process = owned_handle(info.hProcess);
        // Nobody uses the thread's handle, and left open it would leak with each child.
        CloseHandle(info.hThread);
    } else {
        child.failure =
            "CreateProcessA " + file + ": error " + std::to_string(GetLastError()) + "\n";
    }
    return child;
}

/// Appends what the pipe holds now; false once it is at its end.
bool drain(owned_handle &pipe, std::string &text) {
    // collect goes on calling this for both streams while either is open, so a stream that has
    // ended must keep answering false.
    if (!pipe.valid()) {
        return false;
    }
    DWORD available = 0;
    // Peeking does not wait, which lets one thread serve two pipes. It fails once the child's end
    // is closed and the remaining bytes have been read, and that is taken as the end.
    if (!PeekNamedPipe(pipe.h, nullptr, 0, nullptr, &available, nullptr)) {
        pipe.close();
        return false;
    }
    while (available > 0) {
        char buffer[65536];
        DWORD got = 0;
        // Asking for no more than the peek reported keeps ReadFile from waiting. Bytes that arrive
        // in the meantime are left for the next call.
        const DWORD want = std::min<DWORD>(available, sizeof buffer);
        if (!ReadFile(pipe.h, buffer, want, &got, nullptr) || got == 0) {
            pipe.close();
            return false;
        }
        text.append(buffer, got);
        available -= got;
    }
    return true;
}

// Call it after waiting for the process, since a running one yields STILL_ACTIVE. Codes above
// INT_MAX turn negative: 0xFFFFFFFF becomes -1.
int exit_code(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

/// Feeds input (from a thread of its own, since a write into a full pipe waits), collects
/// both outputs until both end or the deadline passes, and waits for the process, which is
/// ended at the deadline.
run_result collect(started &child, const std::string &input, int timeout_seconds) {
    run_result result;
    if (!child.process.valid()) {
        result.status = 127;
        result.err = child.failure;
        return result;
    }
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    // The thread owns the write end, so the pipe closes when the thread is done and the child sees
    // the end of its input; empty input closes it at once. Holding input by reference works
    // because the thread is joined before this function returns.
    std::thread feeder([&input, in = std::move(child.in)]() mutable {
        DWORD written = 0;
        // 200000 bytes go out as three pieces of 65536 and one of 3392, if each write is taken
        // whole. A failed write means the child no longer reads, which is no error for the caller.
        for (std::size_t at = 0; at < input.size(); at += written) {
            const DWORD size =
                static_cast<DWORD>(std::min<std::size_t>(input.size() - at, 1 << 16));
            if (!WriteFile(in.h, input.data() + at, size, &written, nullptr)) {
                break;
            }
        }
    });
    bool out_open = true, err_open = true;
    while ((out_open || err_open) && steady::now() < deadline) {
        out_open = drain(child.out, result.out);
        err_open = drain(child.err, result.err);
        if (out_open || err_open) {
            Sleep(1);
        }
    }
    // A stream still open here means the loop ended at the deadline.
    if (out_open || err_open) {
        result.timed_out = true;
        TerminateProcess(child.process.h, killed_status);
    }
    WaitForSingleObject(child.process.h, INFINITE);
    // Joining comes after the process has ended: its end breaks the input pipe, which releases a
    // feeder still waiting in WriteFile. Joined before the kill, a child that never reads could
    // hold the feeder, and the test, forever.
    feeder.join();
    result.status = exit_code(child.process.h);
    // Programs write text with the platform's line ends; the tests compare the text.
    result.out = unix_line_ends(std::move(result.out));
    result.err = unix_line_ends(std::move(result.err));
    return result;
}

}  // namespace

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const run_options &options) {
    if (options.before_exec) {
        return run_result{127, false, "", "before_exec is not available on Win32\n"};
    }
    std::vector<std::string> argv{options.argv0.empty() ? program : options.argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    // Without inherit_environment the list is the child's whole environment, apart from the
    // SystemRoot that environment_block may add.
    const std::vector<std::string> env =
        options.inherit_environment ? environment_with(options.env) : options.env;
    started child = start_child(program, argv, env, options.cwd);
    return collect(child, options.input, options.timeout_seconds);
}

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, const std::string &input,
                       int timeout_seconds) {
    run_options options;
    options.env = env;
    options.input = input;
    options.timeout_seconds = timeout_seconds;
    return run_program(program, args, options);
}

std::string this_program() {
    char name[MAX_PATH * 4];
    const DWORD size = GetModuleFileNameA(nullptr, name, sizeof name);
    return std::string(name, size);
}

std::vector<std::string> current_environment() {
    std::vector<std::string> env;
    char *block = GetEnvironmentStringsA();
    // The block is a row of terminated strings closed by an empty one, where the loop stops; a
    // null block gives an empty list.
    for (const char *entry = block; entry != nullptr && *entry != '\0';
         entry += std::strlen(entry) + 1) {
        env.emplace_back(entry);
    }
    FreeEnvironmentStringsA(block);
    return env;
}

struct background_child::process {
    started child;
};

background_child::background_child(const std::string &program, const std::vector<std::string> &args,
                                   const std::vector<std::string> &env)
    : process_(std::make_unique<process>()) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // A failed start is not reported here. It shows later: wait_ready returns false, stop returns
    // -1, and finish gives 127 with the reason in err.
    process_->child = start_child(program, argv, env, "");
}

// Defaulted here, where process is a complete type, as the unique_ptr needs in order to destroy
// it.
background_child::background_child(background_child &&other) noexcept = default;

background_child::~background_child() {
    // process_ is null after a move, and the handle is no longer valid after stop or finish. The
    // kill comes first because stop waits without a limit, and a child that ignores the end of its
    // input would hold it.
    if (process_ && process_->child.process.valid()) {
        kill();
        stop();
    }
}

bool background_child::wait_ready(int timeout_seconds) {
    const auto deadline = steady::now() + std::chrono::seconds(timeout_seconds);
    owned_handle &out = process_->child.out;
    while (out.valid() && steady::now() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(out.h, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available == 0) {
            Sleep(1);
            continue;
        }
        char c = 0;
        DWORD got = 0;
        // One byte at a time, so nothing past the newline is taken: what follows the first line
        // stays in the pipe for finish to collect.
        if (!ReadFile(out.h, &c, 1, &got, nullptr) || got != 1) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
    }
    return false;
}

void background_child::kill() {
    if (process_->child.process.valid()) {
        TerminateProcess(process_->child.process.h, killed_status);
    }
}

int background_child::stop() {
    started &child = process_->child;
    if (!child.process.valid()) {
        return -1;
    }
    // All three streams close before the wait. A child reading its input sees the end, and one
    // stuck writing to a full pipe gets an error instead of blocking forever. Output not yet read
    // is lost.
    child.in.close();
    child.out.close();
    child.err.close();
    WaitForSingleObject(child.process.h, INFINITE);
    const int status = exit_code(child.process.h);
    child.process.close();
    return status;
}

run_result background_child::finish(int timeout_seconds) {
    // Moving the handles out leaves this object without a process, so the destructor has nothing
    // to do and a later stop returns -1.
    started child = std::move(process_->child);
    child.in.close();
    return collect(child, "", timeout_seconds);
}

void remove_blocks(const std::string &) {
    // Named objects go with the last handle to them, so nothing is left to remove.
}

}  // namespace test_support
