// The shared block under faults: trove processes that start together on one block while one
// of them is killed, a font-alias fill cut short, and many processes at once on a large
// tree. Every process that lives answers as an undisturbed run does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "files.h"
#include "skips.h"

namespace {

using namespace std::chrono_literals;
using test_support::background_child;
using test_support::run_result;

/// The one warning a fault may cause: the first process to take the lock after its owner was
/// killed is told so.
bool is_abandoned_warning(const std::string &err) {
    static const std::regex abandoned(
        "warning: Waiting to lock shared memory access abandoned!\n(\\.\n)?");
    return std::regex_match(err, abandoned);
}

/// What is left in the system of the block and lock named after base (on Win32 nothing can
/// be: named objects go with their last handle).
std::vector<std::string> block_objects(const std::string &base) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(base, 0) == 0 && name.size() > base.size() &&
            (name[base.size()] == '.' || name[base.size()] == '_')) {
            names.push_back(name);
        }
    }
    return names;
}

/// A tree with an ls-R of `entries` names f0.tfm, f1.tfm, ... in directories of 1,000, of
/// which only those numbered in `real` exist on disk, and a texfonts.map (outside the
/// database) of `aliases` lines: alias I stands for the real file real[I % real.size()].
class font_tree : public test_support::temp_tree {
  public:
    font_tree(int entries, std::vector<int> real, int aliases)
        : temp_tree("trove-faults"), real_(std::move(real)) {
        std::string ls_r;
        for (int n = 0; n < entries; ++n) {
            if (n % 1000 == 0) {
                ls_r += "\n./fonts/tfm/d" + std::to_string(n / 1000) + ":\n";
            }
            ls_r += "f" + std::to_string(n) + ".tfm\n";
        }
        write("texmf/ls-R", ls_r);
        for (int n : real_) {
            write(relative_path(n), "");
        }
        std::string map;
        for (int i = 0; i < aliases; ++i) {
            map += "f" + std::to_string(real_of_alias(i)) + " alias" + std::to_string(i) + "\n";
        }
        write("maps/texfonts.map", map);
        write("cnf/texmf.cnf", "TFMFONTS = " + path("texmf/fonts/tfm//") + "\nTEXFONTMAPS = " +
                                   path("maps") + "\nTEXMFDBS = " + path("texmf") + "\n");
    }

    std::vector<std::string> env(const std::string &block) const {
        return {"PATH=/usr/bin:/bin", "HOME=" + root(), "TEXMFCNF=" + path("cnf"),
                "TROVE_SHM_NAME=" + block};
    }
    int real_count() const { return static_cast<int>(real_.size()); }
    int real(int k) const { return real_[static_cast<size_t>(k) % real_.size()]; }
    int real_of_alias(int i) const { return real(i); }
    std::string found(int n) const { return path(relative_path(n)) + "\n"; }

  private:
    static std::string relative_path(int n) {
        return "texmf/fonts/tfm/d" + std::to_string(n / 1000) + "/f" + std::to_string(n) + ".tfm";
    }
    std::vector<int> real_;
};

/// One question to trove: a real file through the database and an alias through the map.
struct question {
    std::vector<std::string> args;
    std::string answer;
};

question ask(const font_tree &tree, int real_index, int alias) {
    const int n = tree.real(real_index);
    return {{"find", "f" + std::to_string(n) + ".tfm", "alias" + std::to_string(alias) + ".tfm"},
            tree.found(n) + tree.found(tree.real_of_alias(alias))};
}

const std::string trove = test_support::built_program("trove");

background_child start(const font_tree &tree, const std::string &block, const question &q) {
    return background_child(trove, q.args, tree.env(block));
}

run_result run_once(const font_tree &tree, const std::string &block, const question &q) {
    return test_support::run_program(trove, q.args, tree.env(block), "", 60);
}

#ifndef _WIN32
/// Opens the named pipe for writing once a reader has opened it, waiting at most 30 s.
int open_when_read(const std::string &fifo) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < give_up) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO) {
            return fd;
        }
        std::this_thread::sleep_for(1ms);
    }
    return -1;
}
#endif

class SharedBlockFaults : public ::testing::Test {
  protected:
    void TearDown() override { test_support::remove_blocks(block_); }
    std::string block_ = test_support::unique_block_name("faults");
};

TEST_F(SharedBlockFaults, ProcessesStartedAtOnceAllFindTheirAliasInAFullTable) {
    const font_tree tree(2000, {0, 999, 1999}, 5000);
    for (int round = 0; round < 4; ++round) {
        const std::string block = block_ + "-" + std::to_string(round);
        std::vector<question> questions;
        std::vector<background_child> processes;
        for (int p = 0; p < 16; ++p) {
            // The last line of the map among them: the one a half-filled table lacks.
            questions.push_back(ask(tree, p, p == 0 ? 4999 : p * 311));
            processes.push_back(start(tree, block, questions.back()));
        }
        for (size_t p = 0; p < processes.size(); ++p) {
            const run_result r = processes[p].finish(60);
            EXPECT_EQ(r.status, 0) << "round " << round << ", process " << p << ": " << r.err;
            EXPECT_EQ(r.out, questions[p].answer) << "round " << round << ", process " << p;
            EXPECT_EQ(r.err, "") << "round " << round << ", process " << p;
        }
        EXPECT_EQ(block_objects(block), std::vector<std::string>{}) << "round " << round;
        test_support::remove_blocks(block);
    }
}

// The filler stops in the middle of its map (an include that is a named pipe nobody writes)
// and is killed there, while a reader waits; the reader, and every process after it, finds
// the lines on both sides of the stop.
TEST_F(SharedBlockFaults, AnAliasFillCutShortIsRedoneAndNeverSeenHalfDone) {
#ifdef _WIN32
    GTEST_SKIP() << test_support::no_fifos;
#else
    const font_tree tree(2000, {0, 1, 2}, 0);
    tree.write("maps/texfonts.map", "f0 first\ninclude stall.map\nf1 last\n");
    const std::string stall = tree.path("maps/stall.map");
    ASSERT_EQ(mkfifo(stall.c_str(), 0600), 0);
    background_child holder(test_support::built_program("trove-block-holder"), {},
                            tree.env(block_));
    ASSERT_TRUE(holder.wait_ready());

    const question both{{"find", "last.tfm", "first.tfm"}, tree.found(1) + tree.found(0)};
    background_child filler = start(tree, block_, both);
    const int writer = open_when_read(stall);
    ASSERT_GE(writer, 0) << "the filler never opened the include";
    background_child reader = start(tree, block_, both);
    std::this_thread::sleep_for(100ms);  // the reader waits for the table meanwhile
    // Later fills read a plain file in the pipe's place.
    ASSERT_EQ(unlink(stall.c_str()), 0);
    tree.write("maps/stall.map", "f2 middle\n");
    filler.kill();
    close(writer);
    EXPECT_EQ(filler.finish(60).status, test_support::killed_status);

    const run_result waited = reader.finish(60);
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(waited.out, both.answer);
    EXPECT_TRUE(is_abandoned_warning(waited.err)) << waited.err;

    const run_result fresh =
        run_once(tree, block_, {{"find", "last.tfm", "middle.tfm", "first.tfm"}, ""});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.out, tree.found(1) + tree.found(2) + tree.found(0));
    EXPECT_EQ(fresh.err, "");

    const run_result held = holder.finish(60);
    EXPECT_EQ(held.status, 0);
    EXPECT_EQ(held.err, "");
    EXPECT_EQ(block_objects(block_), std::vector<std::string>{});
#endif
}

struct round_result {
    bool victim_killed = false;
    int abandoned = 0;
};

/// One round: a holder and six trove processes start at once on a new block; one of the six
/// is killed after a random delay. Every other process, and a fresh one after them, answers
/// right; the only message allowed is the warning of the abandoned lock.
class fault_round {
  public:
    fault_round(const font_tree &tree, const std::string &block, std::mt19937 &random)
        : tree_(tree), block_(block), random_(random) {}

    round_result run(std::chrono::microseconds longest_delay) {
        background_child holder(test_support::built_program("trove-block-holder"), {},
                                tree_.env(block_));
        std::vector<question> questions;
        std::vector<background_child> processes;
        for (int p = 0; p < 6; ++p) {
            questions.push_back(ask(tree_, pick(tree_.real_count()), pick(5000)));
            processes.push_back(start(tree_, block_, questions.back()));
        }
        const size_t victim = static_cast<size_t>(pick(6));
        std::this_thread::sleep_for(
            std::chrono::microseconds(pick(static_cast<int>(longest_delay.count()) + 1)));
        processes[victim].kill();
        round_result result;
        EXPECT_TRUE(holder.wait_ready(60));
        for (size_t p = 0; p < processes.size(); ++p) {
            const run_result r = processes[p].finish(60);
            if (p == victim && r.status == test_support::killed_status) {
                result.victim_killed = true;
                continue;
            }
            check(r, questions[p], p == victim ? "victim" : "survivor", result);
        }
        const question q = ask(tree_, pick(tree_.real_count()), pick(5000));
        check(run_once(tree_, block_, q), q, "fresh process", result);
        const run_result held = holder.finish(60);
        EXPECT_EQ(held.status, 0) << "holder: " << held.err;
        count_message(held.err, "holder", result);
        EXPECT_EQ(block_objects(block_), std::vector<std::string>{});
        return result;
    }

  private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    void check(const run_result &r, const question &q, const char *who, round_result &result) {
        EXPECT_EQ(r.status, 0) << who << ": " << r.err;
        EXPECT_EQ(r.out, q.answer) << who << " asked " << q.args[1] << " " << q.args[2];
        count_message(r.err, who, result);
    }

    static void count_message(const std::string &err, const char *who, round_result &result) {
        if (is_abandoned_warning(err)) {
            ++result.abandoned;
        } else {
            EXPECT_EQ(err, "") << who;
        }
    }

    const font_tree &tree_;
    const std::string &block_;
    std::mt19937 &random_;
};

TEST_F(SharedBlockFaults, OneOfSeveralProcessesKilledAtARandomMomentLeavesTheOthersRight) {
    const font_tree tree(20000, {0, 4321, 9999, 15000, 19999}, 5000);
    // How long an undisturbed process takes from start to end on a new block: the kills fall
    // anywhere in its start-up, its loads and its alias fill.
    const auto started = std::chrono::steady_clock::now();
    const run_result solo = run_once(tree, block_, ask(tree, 0, 4999));
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(solo.out, ask(tree, 0, 4999).answer) << solo.err;

    std::mt19937 random(20261224);
    int killed = 0, abandoned = 0;
    for (int round = 0; round < 30 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string block = block_ + "-" + std::to_string(round);
        const round_result r = fault_round(tree, block, random).run(longest);
        EXPECT_LE(r.abandoned, r.victim_killed ? 1 : 0);
        killed += r.victim_killed ? 1 : 0;
        abandoned += r.abandoned;
        test_support::remove_blocks(block);
    }
    std::printf("%d of 30 victims were killed before they ended, %d of them holding the lock\n",
                killed, abandoned);
}

TEST_F(SharedBlockFaults, SixtyFourProcessesStartedAtOnceOnALargeTreeAllAnswerRight) {
    std::vector<int> real;
    for (int k = 0; k < 64; ++k) {
        real.push_back((k + 1) * 250000 / 64 - 1);  // spread over the listing, the last included
    }
    const font_tree tree(250000, real, 5000);
    std::vector<question> questions;
    std::vector<background_child> processes;
    for (int p = 0; p < 64; ++p) {
        questions.push_back(ask(tree, p, p == 0 ? 4999 : p * 78));
        processes.push_back(start(tree, block_, questions.back()));
    }
    for (size_t p = 0; p < processes.size(); ++p) {
        const run_result r = processes[p].finish(120);
        EXPECT_EQ(r.status, 0) << "process " << p << ": " << r.err;
        EXPECT_EQ(r.out, questions[p].answer) << "process " << p;
        EXPECT_EQ(r.err, "") << "process " << p;
    }
    EXPECT_EQ(block_objects(block_), std::vector<std::string>{});
}

}  // namespace
