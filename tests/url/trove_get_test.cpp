/*
 * Runs the built trove program as a child process and judges its get command by exit status,
 * output, files and the requests that a scripted server recorded. Plain cases go through the trove
 * helper, which sets up the environment; the password prompts need a terminal_child, which puts
 * the program on a pseudo-terminal and types the answers. The program ends with 0 on success, 1
 * when the transfer fails and 2 on bad usage.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "child.h"
#include "files.h"
#include "scoped.h"
#include "scripted_server_fixture.h"

namespace {

using test_support::run_result;
using url_test::answer;
using url_test::peer;
using url_test::scripted_server;

// The declared length has to match the body, here 5 for hello, so a changed body needs a new
// number.
const std::string ok_body = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";

/// Runs program with args in this process's environment changed by env.
run_result run(const std::string &program, const std::vector<std::string> &args,
               const std::vector<std::string> &env, const std::string &input = "") {
    test_support::run_options options;
    options.inherit_environment = true;
    options.env = env;
    options.input = input;
    return test_support::run_program(program, args, options);
}

run_result trove(const std::vector<std::string> &args, const std::string &input = "") {
    // A block name of its own keeps a run apart from other instances, and the empty proxy
    // variables keep the settings of the machine from sending loopback requests elsewhere.
    std::string shm = "TROVE_SHM_NAME=" + test_support::unique_block_name("url-get");
    return run(test_support::built_program("trove"), args, {shm, "http_proxy=", "no_proxy="},
               input);
}

// The listener's destructor closes the socket on return, so a connection to this port is then
// expected to be refused.
int closed_port() {
    url_test::listener closed;
    return closed.port();
}

TEST(TroveGet, WritesTheFileOrStandardOutput) {
    test_support::temp_tree dir;
    scripted_server server({answer(ok_body), answer(ok_body), answer(ok_body)});
    run_result to_file = trove({"get", "--method", "direct", server.url("/f"), dir.path("f")});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(test_support::read_file(dir.path("f")), "hello");
    // Joining both streams checks at once that nothing is printed when the body goes to a file.
    EXPECT_EQ(to_file.out + to_file.err, "");
    run_result to_out = trove({"get", "--method=direct", server.url("/g")});
    EXPECT_EQ(to_out.status, 0);
    EXPECT_EQ(to_out.out, "hello");
    run_result by_default = trove({"get", server.url("/h")});
    EXPECT_EQ(by_default.out, "hello");
    // The run without --method is the third connection, hence record 2. The User-Agent line sets
    // it apart from the direct method, which sends no such header.
    EXPECT_NE(server.received(2).find("\r\nUser-Agent: Corvane\r\n"), std::string::npos);
}

TEST(TroveGet, AsksTheNamedProxy) {
    scripted_server proxy({answer(ok_body)});
    run_result result = trove({"get", "--method", "proxy", "--proxy",
                               "127.0.0.1:" + std::to_string(proxy.port()), "http://example/a"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "hello");
    // A proxy gets the full URL in the request line instead of the path alone, and Host names port
    // 80 although the URL gives none.
    EXPECT_EQ(proxy.received(0), "GET http://example/a HTTP/1.0\r\nHost: example:80\r\n\r\n");
}

TEST(TroveGet, TellsWhatFailed) {
    std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f";
    run_result to_out = trove({"get", "--method", "direct", url});
    EXPECT_EQ(to_out.status, 1);
    EXPECT_EQ(to_out.err, "get_url_to_string " + url + "\nget_url_to_string failed!\n");
    test_support::temp_tree dir;
    // This run fails for another reason than the one above, a method that opens nothing instead of
    // a refused connection, yet the report has the same form.
    run_result to_file = trove({"get", "--method", "none", url, dir.path("x")});
    EXPECT_EQ(to_file.status, 1);
    EXPECT_EQ(to_file.err,
              "get_url_to_file " + url + " " + dir.path("x") + "\nget_url_to_file failed!\n");
}

TEST(TroveGet, KeepsTheFileItCannotReplace) {
    test_support::temp_tree dir;
    std::string existing = dir.write("existing.txt", "kept");
    std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x";
    struct {
        std::string source;
        std::string err;
    } cases[] = {
        {url, "get_url_to_file " + url + " " + existing + "\nget_url_to_file failed!\n"},
        {existing, "get_url_to_file " + existing + " " + existing + "\nError: can't write " +
                       existing + ": it is the file being read\n"},
    };
    // Both failures have to leave the file as it was. In the first the source cannot be reached;
    // in the second the source is the target itself, and emptying it for writing would destroy
    // what is still to be read.
    for (const auto &c : cases) {
        run_result result = trove({"get", "--method", "direct", c.source, existing});
        EXPECT_EQ(result.status, 1) << c.source;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(test_support::read_file(existing), "kept") << c.source;
    }
}

TEST(TroveGet, RefusesBadUsage) {
    const std::string hint = "\nTry `trove --help' for more information.\n";
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"get"}, "trove: get: give a URL and at most one FILE"},
        {{"get", "a", "b", "c"}, "trove: get: give a URL and at most one FILE"},
        {{"get", "--method", "ftp", "x"},
         "trove: get: unknown method `ftp' (inet, direct, proxy or none)"},
        {{"get", "--proxy", "nohost", "x"}, "trove: get: --proxy needs HOST:PORT, not `nohost'"},
        {{"get", "--proxy", "h:0", "x"}, "trove: get: --proxy needs HOST:PORT, not `h:0'"},
        {{"get", "--method", "proxy", "x"}, "trove: get: --method proxy needs --proxy HOST:PORT"},
        {{"get", "--fast", "x"}, "trove: get: unknown option or missing value `--fast'"},
        {{"get", "--method"}, "trove: get: unknown option or missing value `--method'"},
    };
    // The whole error output is compared, so an extra line fails the test too. Port 0 in "h:0" is
    // refused in the same words as a missing port.
    for (const auto &c : cases) {
        run_result result = trove(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.err, c.message + hint);
    }
}

// Asking on the terminal is the POSIX way; Win32 asks in a dialog.
#ifndef _WIN32
TEST(TroveGet, AskFailsWithoutATerminal) {
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\n")});
    std::vector<std::string> args = {test_support::built_program("trove"),
                                     "get",
                                     "--ask",
                                     "--method",
                                     "direct",
                                     server.url("/secret")};
    // setsid starts the program in a new session without a controlling terminal, so --ask finds
    // nobody to prompt even when the tests themselves run in a terminal.
    run_result result =
        run("setsid", args, {"TROVE_SHM_NAME=url_get_test_" + std::to_string(getpid())});
    EXPECT_EQ(result.status, 1);
    // The request did go out, so the failure comes after the 401 and not from connecting.
    EXPECT_EQ(server.connections(), 1u);
}

/// A child on a terminal of its own: what it shows, and the lines typed at its prompts.
class terminal_child {
  public:
    explicit terminal_child(std::vector<std::string> argv) {
        // forkpty returns in both processes: with 0 in the child, whose standard streams are the
        // new terminal, and with the child's id in the parent, which holds the other end in
        // master_.
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char *> args;
            for (auto &a : argv) {
                args.push_back(a.data());
            }
            // execv finds the end of the arguments by this null pointer.
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the test process, which would otherwise run and be written twice.
            _exit(127);
        }
    }
    ~terminal_child() {
        // pid_ is -1 after exit_status has collected the child or when the fork failed, and kill
        // with -1 would signal every process it is permitted to reach.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    /// Reads until text has been shown (or 10 s pass, or the child ends); true when seen.
    bool wait_for(const std::string &text) {
        // The search starts at checked_, just behind the previous match, so a prompt that was
        // already answered does not count again.
        while (shown.find(text, checked_) == std::string::npos) {
            pollfd entry{master_, POLLIN, 0};
            char block[512];
            ssize_t count;
            if (poll(&entry, 1, 10000) <= 0 || (count = read(master_, block, sizeof block)) <= 0) {
                return false;
            }
            shown.append(block, static_cast<size_t>(count));
        }
        checked_ = shown.find(text, checked_) + text.size();
        return true;
    }
    void type(const std::string &line) {
        // ASSERT_EQ needs a function that returns void, and a failure here leaves type but not the
        // test that called it.
        ASSERT_EQ(write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    /// Whether the terminal shows what is typed now.
    bool echoes() {
        termios mode{};
        // If the mode cannot be read the answer is true, so a test that expects hidden input fails
        // instead of passing by accident.
        return tcgetattr(master_, &mode) != 0 || (mode.c_lflag & ECHO) != 0;
    }
    int exit_status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the child as collected, so the destructor neither signals it nor waits for it
        // again.
        pid_ = -1;
        // -1 stands for a child that did not exit by itself, such as one ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string shown;

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    size_t checked_ = 0;
};

TEST(TroveGet, AsksOnTheTerminalWithoutShowingThePassword) {
    // The first request meets the 401, and the repeated one with the typed credentials gets the
    // body.
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\n"), answer(ok_body)});
    // Set in the test process itself, because the child made by forkpty inherits its environment.
    test_support::set_variable("TROVE_SHM_NAME", test_support::unique_block_name("url-get"));
    terminal_child child({test_support::built_program("trove"), "get", "--ask", "--method",
                          "direct", server.url("/secret")});
    ASSERT_TRUE(child.wait_for("User name for the server: "));
    child.type("alice\n");
    ASSERT_TRUE(child.wait_for("Password for the server: "));
    // Checked as soon as the prompt is seen, so echo has to be off before the prompt is written.
    EXPECT_FALSE(child.echoes());
    // Taken before the password is typed, so an echo of it would land behind this mark.
    size_t before_password = child.shown.size();
    child.type("wonder\n");
    // Reading on to the body also collects whatever was echoed before it, which the search for the
    // password below depends on.
    EXPECT_TRUE(child.wait_for("hello"));
    EXPECT_EQ(child.exit_status(), 0);
    EXPECT_EQ(child.shown.find("wonder", before_password), std::string::npos);
    // The value is the Base64 form of "alice:wonder", and record 1 belongs to the second
    // connection.
    EXPECT_NE(server.received(1).find("\r\nAuthorization: Basic YWxpY2U6d29uZGVy\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

TEST(TroveGet, EndOfInputAtThePromptCancels) {
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\n")});
    test_support::set_variable("TROVE_SHM_NAME", test_support::unique_block_name("url-get"));
    terminal_child child({test_support::built_program("trove"), "get", "--ask", "--method",
                          "direct", server.url("/secret")});
    ASSERT_TRUE(child.wait_for("User name for the server: "));
    // Byte 4 is Ctrl-D, the usual end-of-file character of a terminal. Typed at the start of a
    // line, it makes the child's read return no bytes.
    child.type("\x04");
    EXPECT_EQ(child.exit_status(), 1);
    EXPECT_EQ(server.connections(), 1u);
}

#endif

}  // namespace
