// Programs stopped in the middle of a download: an interrupt, a termination request or a
// hang-up leaves neither the download's temporary nor an output's temporary behind, and the
// download of a process killed outright goes with its shared block.
// Signals sent by one process to another, and SIGHUP, exist on POSIX only.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "child.h"
#include "files.h"
#include "scripted_server_fixture.h"

namespace {

using test_support::names_in;
using test_support::run_result;
using url_test::peer;
using url_test::scripted_server;

/// Sends the head and the start of a body, then stays silent until the client goes.
struct stalling_server {
    std::atomic<bool> asked{false};
    scripted_server server{{[this](peer &p) {
        p.read_head();
        p.send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'x'));
        asked = true;
        p.wait_for_close();
    }}};
};

/// Waits (at most 10 s) until what says it is so.
bool eventually(const std::function<bool()> &what) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!what()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool holds_temporary(const std::string &dir) {
    for (const std::string &name : names_in(dir)) {
        if (name.rfind(".metrix-", 0) == 0) {
            return true;
        }
    }
    return false;
}

/// The process whose arguments hold `argument` (a path no other process names), or -1.
pid_t process_with_argument(const std::string &argument) {
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string words = test_support::read_file(entry.path().string() + "/cmdline");
        if (words.find(std::string(1, '\0') + argument + '\0') != std::string::npos) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

/// A program run beside the test, which sends it a signal once a condition holds.
class running_program {
  public:
    running_program(const std::string &program, const std::vector<std::string> &args,
                    const std::vector<std::string> &env)
        : marker_(args.back()), thread_([=, this] {
              test_support::run_options options;
              options.env = env;
              options.timeout_seconds = 30;
              result_ = test_support::run_program(program, args, options);
          }) {}
    ~running_program() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    /// Sends the signal; the program's result once it has ended.
    run_result signal(int signal_number) {
        pid_t pid = -1;
        eventually([&] { return (pid = process_with_argument(marker_)) > 0; });
        if (pid > 0) {
            kill(pid, signal_number);
        }
        thread_.join();
        return result_;
    }

  private:
    std::string marker_;  ///< the last argument, which names the run's own file
    run_result result_;
    std::thread thread_;
};

class InterruptedDownload : public testing::Test {
  protected:
    ~InterruptedDownload() override { test_support::remove_blocks(block); }
    std::vector<std::string> env() const {
        return test_support::environment_with({"TROVE_SHM_NAME=" + block, "TMP=" + downloads.root(),
                                               "TROVE_NET_TIMEOUT=30", "http_proxy=", "no_proxy="});
    }
    std::string block = test_support::unique_block_name("interrupted");
    test_support::temp_tree downloads, work;
};

TEST_F(InterruptedDownload, TheConverterLeavesNoTemporaryBehind) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        stalling_server stall;
        work.write("sample.vpl", "earlier output");
        // The virtual font's output is opened before the metrics are fetched.
        running_program metrix(test_support::built_program("metrix"),
                               {stall.server.url("/sample.afm"), "-v", work.path("sample.vpl"),
                                work.path("sample.tfm")},
                               env());
        ASSERT_TRUE(eventually([&] { return stall.asked.load(); }));
        EXPECT_TRUE(holds_temporary(work.root()));
        EXPECT_EQ(names_in(downloads.root()).size(), 1u);
        EXPECT_EQ(metrix.signal(signal_number).status, 128 + signal_number)
            << strsignal(signal_number);
        EXPECT_EQ(names_in(work.root()), std::vector<std::string>{"sample.vpl"});
        EXPECT_EQ(test_support::read_file(work.path("sample.vpl")), "earlier output");
        EXPECT_EQ(names_in(downloads.root()), std::vector<std::string>{});
    }
}

TEST_F(InterruptedDownload, TroveGetLeavesTheFileAsItWasAndNoTemporary) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        stalling_server stall;
        std::string target = work.write("f", "earlier");
        running_program get(test_support::built_program("trove"),
                            {"get", "--method", "direct", stall.server.url("/f"), target}, env());
        EXPECT_TRUE(eventually([&] { return holds_temporary(work.root()); }));
        EXPECT_EQ(get.signal(signal_number).status, 128 + signal_number)
            << strsignal(signal_number);
        EXPECT_EQ(names_in(work.root()), std::vector<std::string>{"f"});
        EXPECT_EQ(test_support::read_file(target), "earlier");
    }
}

TEST_F(InterruptedDownload, TheDownloadOfAKilledProcessGoesWithItsBlock) {
    stalling_server stall;
    running_program metrix(test_support::built_program("metrix"),
                           {stall.server.url("/sample.afm"), work.path("sample.tfm")}, env());
    ASSERT_TRUE(eventually([&] { return stall.asked.load(); }));
    EXPECT_EQ(metrix.signal(SIGKILL).status, 128 + SIGKILL);
    ASSERT_EQ(names_in(downloads.root()).size(), 1u);  // beyond any clean-up of its own
    // The next process finds the block without holders, and discards it with its downloads.
    test_support::run_options options;
    options.env = env();
    auto next =
        test_support::run_program(test_support::built_program("trove"), {"status"}, options);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(names_in(downloads.root()), std::vector<std::string>{});
}

}  // namespace

#endif  // _WIN32
