// Temporaries listed for removal go when an interrupt, a termination request or a hang-up ends
// the process, which then dies of that signal; everything else about the signals stays.
// Signals sent by one process to another, and SIGHUP, exist on POSIX only.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "child.h"
#include "files.h"
#include "platform/file_system.h"
#include "platform/signal_cleanup.h"
#include "trove/mkdb.h"

namespace {

namespace platform = trove::platform;
using test_support::names_in;
using test_support::run_in_child;

const int signals[] = {SIGINT, SIGTERM, SIGHUP};

TEST(SignalCleanup, RemovesTheListedFilesAndDiesOfTheSameSignal) {
    // The signal ends the child, so each one needs a fresh child and a fresh tree. Of the three
    // files, kept is never listed and forgotten is listed and withdrawn, so only listed may go.
    // SIGTERM, signal 15, gives status 143; status 0 would mean the child survived.
    for (int signal_number : signals) {
        test_support::temp_tree dir;
        std::string kept = dir.write("kept", "k");
        std::string listed = dir.write("listed", "l");
        std::string forgotten = dir.write("forgotten", "f");
        auto result = run_in_child([&] {
            platform::remove_on_signal(listed);
            platform::remove_on_signal(forgotten);
            platform::forget_on_signal(forgotten);
            raise(signal_number);
            return 0;
        });
        EXPECT_EQ(result.status, 128 + signal_number) << strsignal(signal_number);
        EXPECT_EQ(names_in(dir.root()), (std::vector<std::string>{"forgotten", "kept"}));
    }
}

TEST(SignalCleanup, ASignalWhileDeferredActsAtTheEndOfTheStep) {
    test_support::temp_tree dir;
    std::string listed = dir.write("listed", "l");
    auto result = run_in_child([&] {
        {
            // The signal raised below stays pending until hold is destroyed at the end of the
            // block. The child's status tells the failures apart: 3 if the file went too early, 4
            // if the signal was lost, 143 if it acted on time.
            platform::signals_deferred hold;
            platform::remove_on_signal(listed);
            raise(SIGTERM);
            // Still alive here: the step finishes before the clean-up.
            if (!std::filesystem::exists(listed)) {
                return 3;
            }
        }
        return 4;  // not reached
    });
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(listed));
}

// The first temporary of a process: a signal between its creation and its listing finds the
// handlers in place already, so that it waits for the step and then removes the file.
TEST(SignalCleanup, ASignalDuringTheFirstStepWaitsForIt) {
    test_support::temp_tree dir;
    std::string listed = dir.path("listed");
    std::string step_done = dir.path("step-done");
    auto result = run_in_child([&] {
        platform::signals_deferred hold;
        raise(SIGTERM);
        test_support::write_file(listed, "");
        platform::remove_on_signal(listed);
        test_support::write_file(step_done, "");
        return 0;
    });
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_TRUE(std::filesystem::exists(step_done));
    EXPECT_FALSE(std::filesystem::exists(listed));
}

// Held for the whole process: also a signal that the handler of another copy of this module
// (the library's) would take acts only at the end.
TEST(SignalCleanup, ASignalWhileBlockedActsAtTheEndForEveryHandler) {
    for (int signal_number : signals) {
        test_support::temp_tree dir;
        std::string listed = dir.write("listed", "l");
        std::string step_done = dir.path("step-done");
        auto result = run_in_child([&] {
            platform::remove_on_signal(listed);
            signal(signal_number, [](int) { _exit(9); });  // a handler installed after ours
            {
                platform::signals_blocked hold;
                raise(signal_number);
                test_support::write_file(step_done, "");
            }
            return 0;
        });
        EXPECT_EQ(result.status, 9) << strsignal(signal_number);
        EXPECT_TRUE(std::filesystem::exists(step_done));
    }
}

TEST(SignalCleanup, LeavesAnIgnoredSignalIgnoredAndRunsAHandlerFoundInPlace) {
    test_support::temp_tree dir;
    std::string listed = dir.write("listed", "l");
    auto ignored = run_in_child([&] {
        // Set before remove_on_signal, which must respect what it finds, as when nohup started the
        // process. Status 7 shows that the child outlived the signal, and the file stays for the
        // second half.
        signal(SIGHUP, SIG_IGN);
        platform::remove_on_signal(listed);
        raise(SIGHUP);
        return 7;
    });
    EXPECT_EQ(ignored.status, 7);
    EXPECT_TRUE(std::filesystem::exists(listed));
    auto handled = run_in_child([&] {
        // The handler ends the process at once, so the listed file must be removed before it is
        // called. Status 9 shows that it did run, instead of the process dying of SIGINT.
        signal(SIGINT, [](int) { _exit(9); });
        platform::remove_on_signal(listed);
        raise(SIGINT);
        return 0;
    });
    EXPECT_EQ(handled.status, 9);
    EXPECT_FALSE(std::filesystem::exists(listed));
}

TEST(SignalCleanup, AnInterruptedDatabaseLeavesTheOldOneAndNoTemporary) {
    for (int signal_number : signals) {
        test_support::temp_tree tree;
        tree.write("ls-R", "old\n");
        tree.write("a/stop/f", "");
        // Listing "stop" ends the process, as a user's interrupt in a long listing would.
        auto result = run_in_child([&] {
            // Taken before the replacement is set, or forwarding would pass its calls on to itself
            // without end.
            platform::file_system &disk = platform::current_file_system();
            class forwarding final : public platform::file_system {
              public:
                forwarding(platform::file_system &disk, int s) : disk_(disk), signal_(s) {}
                platform::fs_result attributes(const std::string &n,
                                               platform::file_attributes &o) override {
                    return disk_.attributes(n, o);
                }
                platform::fs_result readable_file(const std::string &n, int &e) override {
                    return disk_.readable_file(n, e);
                }
                platform::fs_result list_directory(
                    const std::string &n, std::vector<platform::directory_entry> &o) override {
                    // Matches the directory name with its trailing slash, as the listing code
                    // passes it. If nothing matched, the signal would not be raised and the status
                    // check below would fail.
                    if (n.ends_with("/stop/")) {
                        raise(signal_);
                    }
                    return disk_.list_directory(n, o);
                }
                std::FILE *open(const std::string &n, const char *m) override {
                    return disk_.open(n, m);
                }

              private:
                platform::file_system &disk_;
                int signal_;
            } interrupting(disk, signal_number);
            // The pointer is to a local object, which is enough because the child ends within its
            // scope. The replacement is made in the child, so the parent's file system needs no
            // restoring.
            platform::set_file_system(&interrupting);
            return trove::trv_make_ls_r(tree.root()) ? 0 : 1;
        });
        EXPECT_EQ(result.status, 128 + signal_number) << strsignal(signal_number);
        // Exactly these two names: a partly written database under another name would show up
        // here, and the next check shows that the old content is untouched.
        EXPECT_EQ(names_in(tree.root()), (std::vector<std::string>{"a", "ls-R"}));
        EXPECT_EQ(test_support::read_file(tree.path("ls-R")), "old\n");
    }
}

TEST(SignalCleanup, ADatabaseListsNoTemporaryThatAKilledRunLeftAtAnyLevel) {
    test_support::temp_tree tree;
    tree.write(".metrix-Ab12Cd", "left by a run killed beyond clean-up\n");
    // Outputs of an install are written beside their targets, deep in the tree.
    tree.write("sub/.metrix-Ab12Cd", "being written by another run");
    tree.write("sub/deeper/.metrix-probe", "");
    tree.write(".hidden", "");
    tree.write("f", "");
    ASSERT_TRUE(trove::trv_make_ls_r(tree.root()));
    EXPECT_EQ(test_support::read_file(tree.path("ls-R")),
              ".:\n.hidden\nf\nls-R\nsub\n\n./sub:\ndeeper\n\n./sub/deeper:\n");
}

}  // namespace

#endif  // _WIN32
