// The shared tables between real processes: reuse while the creator runs, separate names,
// a fresh start after the last holder, many processes at once, dead owners, growth seen by
// earlier processes, a lock that is never released, and other users kept out.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "files.h"
#include "platform/shared_block.h"
#include "resource_limits.h"
#include "skips.h"

namespace hash_process_tests {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts the helper program as separate processes on one named shared block and judges them by
// exit status, stdout and stderr. Marker files keep the processes in step: a helper's ready step
// creates one that the test waits for, and its wait step holds the helper until the test creates
// another. The fixture supplies the block name and the marker directory, and its run() and
// holder() build on the child class. Many outcomes turn on whether a helper was stopped before or
// after its done step, because the lock taken by init is kept until then.
const std::string helper = test_support::built_program("hash_helper");
// Bounds the wait for a marker, the wait for a helper's end and the run of a forked stranger. The
// helper's own wait step gives up after the same 60 seconds and then ends with status 3.
constexpr auto child_limit = 60s;

// Polls for existence only, which is enough because the marker files carry no content. On false
// the test must stop, since the helper has not reached the state that the next steps rely on.
bool wait_for_file(const std::string &path) {
    auto give_up = std::chrono::steady_clock::now() + child_limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

using outcome = test_support::run_result;

/// One helper process, run beside the test until finish().
class child {
  public:
    // The steps become the helper's arguments, run from left to right until one fails. The process
    // starts here, so a child that is constructed but not finished runs beside the test.
    child(const std::vector<std::string> &env, const std::vector<std::string> &steps)
        : process_(helper, steps, environment(env)) {}
    /// Ends it as a crash would.
    void kill() { process_.kill(); }
    /// Waits for the end, bounded: a process still running then is killed.
    outcome finish() {
        // After a time-out the status is set to -1 and a note is added to stderr, so that a failed
        // expectation shows that the process hung rather than ended wrongly.
        outcome result = process_.finish(child_limit.count());
        if (result.timed_out) {
            result.status = -1;
            result.err += "[killed: did not end in time]";
        }
        return result;
    }

  private:
    /// env and this process's environment without the library's own variables.
    static std::vector<std::string> environment(const std::vector<std::string> &env) {
        // The test's own variables are kept as given, and inherited ones are dropped if they begin
        // with TROVE_. A TROVE_DEBUG set in the developer's shell would otherwise add trace lines
        // to the stderr that the tests compare exactly.
        std::vector<std::string> vars(env);
        for (const std::string &var : test_support::current_environment()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: TROVE_DEBUG=1 is dropped, MY_TROVE_X=1 is kept.
            if (var.rfind("TROVE_", 0) != 0) {
                vars.push_back(var);
            }
        }
        return vars;
    }
    test_support::background_child process_;
};

// The mapping address differs from run to run, so "at 7f12a000." becomes "at ADDRESS." before the
// comparison. Only lower-case hex digits followed by a full stop are replaced.
std::string without_addresses(const std::string &text) {
    return std::regex_replace(text, std::regex("at [0-9a-f]+\\."), "at ADDRESS.");
}

// Expected trace of a process that attaches, reads and leaves. Steps between init and done add no
// lock lines, because the lock is already held. The second group of lock lines belongs to the
// clean-up at the end, which reports 0 because a reuser that inserts nothing allocates nothing.
const char *shm_trace_of_reuse =
    "trvdebug:helper: Start of hash tables initialisation.\n"
    "trvdebug:helper: Locking access to shared memory.\n"
    "trvdebug:helper: Access to shared memory granted.\n"
    "trvdebug:Reusing global hash tables at ADDRESS.\n"
    "trvdebug:helper: Releasing access to shared memory.\n"
    "trvdebug:helper: End of hash tables initialisation.\n"
    "trvdebug:helper: Locking access to shared memory.\n"
    "trvdebug:helper: Access to shared memory granted.\n"
    "trvdebug:helper: Releasing access to shared memory.\n"
    "trvdebug:Cleaned up global hash tables, 0 memory was allocated.\n";

// Printed by a process that gets the lock because its owner ended without releasing it. Its
// absence matters as much in these tests: an empty stderr shows that the lock had been released
// properly.
const char *abandoned_warning = "warning: Waiting to lock shared memory access abandoned!\n";

// Gives each test a block name and a directory of its own, so that tests running side by side do
// not meet in one block.
class HashProcesses : public testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, which is needed here because
    // without a directory no marker could be exchanged.
    void SetUp() override {
        name_ = test_support::unique_block_name("proc");
        ASSERT_FALSE(dir_.root().empty());
    }
    void TearDown() override { remove_objects(name_); }
    // Takes the base name, because the lock is a second object named after the block with "_lock"
    // added. It is static and has a parameter so that a test using a second name can clear that
    // one too. Killed helpers can leave both objects behind.
    static void remove_objects(const std::string &base) {
        trove::platform::remove_named_object(trove::platform::user_object_name(base));
        trove::platform::remove_named_object(trove::platform::user_object_name(base + "_lock"));
    }
    // With a null debug the variable is left out altogether, and since child drops the inherited
    // one, the helper then runs without traces.
    std::vector<std::string> env(const char *debug = nullptr) const {
        std::vector<std::string> vars{"TROVE_SHM_NAME=" + name_};
        if (debug != nullptr) {
            vars.push_back(std::string("TROVE_DEBUG=") + debug);
        }
        return vars;
    }
    std::string file(const std::string &name) const { return dir_.path(name); }
    // Runs the steps to their end before returning, so it suits a process that need not overlap
    // with what the test does next. Use child or holder() for one that must stay attached.
    outcome run(const std::vector<std::string> &steps, const char *debug = nullptr) {
        return child(env(debug), steps).finish();
    }
    /// A process that creates table 0 with one entry, then holds the block until released.
    child holder(const std::string &key, const std::string &value, const std::string &tag) {
        // The done step comes before ready, so the lock is already free when the marker appears
        // and other processes can attach at once. The helper then stays attached in its wait step,
        // which keeps the block alive.
        child c(env(), {"init", "create", "0", "751", "insert", "0", key, value, "done", "ready",
                        file(tag + ".ready"), "wait", file(tag + ".go")});
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(wait_for_file(file(tag + ".ready")));
        return c;
    }
    void release(const std::string &tag) { std::ofstream(file(tag + ".go")).close(); }
    // Any answer except not_found counts as existing, so a block that is there but refused would
    // be reported as present too.
    bool block_exists() const {
        trove::platform::shared_mapping probe;
        return probe.open_existing(trove::platform::user_object_name(name_)).status !=
               trove::platform::shm_status::not_found;
    }
    std::string name_;
    test_support::temp_tree dir_{"trvshm"};
};

TEST_F(HashProcesses, ASecondProcessReusesTheTablesOfARunningFirst) {
    // The argument after save is the number of strings that follow, here 2, so the helper takes
    // "/db/a/" and "/db/b/" as data and goes on with done as the next step.
    child first(env(),
                {"init", "create", "0", "751", "insert", "0", "TEXMF", "/usr/share/texmf", "save",
                 "2", "/db/a/", "/db/b/", "done", "ready", file("a.ready"), "wait", file("a.go")});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    // The key was inserted as TEXMF and is looked up as texmf, so the match without regard to case
    // is checked across processes as well. The restore step also prints first_search, which must
    // be 0 once saved strings were found.
    outcome second = run({"init", "lookup", "0", "texmf", "restore", "done"}, "128");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "texmf=/usr/share/texmf\nsaved /db/a/\nsaved /db/b/\nfirst_search=0\n");
    EXPECT_EQ(without_addresses(second.err), shm_trace_of_reuse);
    release("a");
    outcome end = first.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
}

// The order must follow the time of insertion across processes, not the process that inserted.
TEST_F(HashProcesses, InsertionsOfSeveralProcessesUnderOneKeyKeepTheirOrder) {
    // The first process remembers where it last appended; the second appends behind that.
    child first(env(),
                {"init", "create", "0",     "751",           "insert", "0",          "k",
                 "a1",   "done",   "ready", file("a.ready"), "wait",   file("a.go"), "insert",
                 "0",    "k",      "a2",    "lookup",        "0",      "k"});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    EXPECT_EQ(run({"init", "insert", "0", "k", "b1", "done"}).status, 0);
    release("a");
    outcome end = first.finish();
    EXPECT_EQ(end.status, 0);
    // If the first process linked a2 straight behind its own a1, b1 would drop out of the chain
    // and the result would be "k=a1,a2".
    EXPECT_EQ(end.out, "k=a1,b1,a2\n");
}

TEST_F(HashProcesses, TheCreatorTracesItsStartAndItsCleanup) {
    outcome only = run({"init", "create", "0", "751", "insert", "0", "k", "v", "done"}, "128");
    EXPECT_EQ(only.status, 0);
    // The total is the 8-byte descriptor, 751 buckets of 4 bytes and one entry of 12 bytes with
    // "k" and "v" at 2 bytes each: 8 + 3004 + 16 = 3028. The block's own header is not counted.
    EXPECT_EQ(only.err,
              "trvdebug:helper: Start of hash tables initialisation.\n"
              "trvdebug:helper: Locking access to shared memory.\n"
              "trvdebug:helper: Access to shared memory granted.\n"
              "trvdebug:Hash: creating 0 of size 751\n"
              "trvdebug:helper: Releasing access to shared memory.\n"
              "trvdebug:helper: End of hash tables initialisation.\n"
              "trvdebug:helper: Locking access to shared memory.\n"
              "trvdebug:helper: Access to shared memory granted.\n"
              "trvdebug:helper: Releasing access to shared memory.\n"
              "trvdebug:Cleaned up global hash tables, 3028 memory was allocated.\n");
}

TEST_F(HashProcesses, SeparateNamesNeverShare) {
    child first = holder("k", "first", "a");
    std::string other = name_ + "_other";
    // Table 0 exists in the first block while this runs, so "absent" can only come from looking in
    // a different block.
    outcome second = child({"TROVE_SHM_NAME=" + other}, {"init", "has", "0", "done"}).finish();
    EXPECT_EQ(second.out, "table 0 absent\n");
    // TearDown knows only name_, so the second pair of objects is removed here.
    remove_objects(other);
    release("a");
    EXPECT_EQ(first.finish().status, 0);
}

TEST_F(HashProcesses, AfterTheLastHolderLeavesTheNextProcessStartsAfresh) {
    outcome first = run({"init", "create", "0", "751", "insert", "0", "k", "v", "done"});
    EXPECT_EQ(first.status, 0);
    EXPECT_FALSE(block_exists());
    // The lock object has to go together with the block; otherwise every name ever used would
    // leave an object behind.
    trove::platform::shared_mapping probe;
    EXPECT_EQ(probe.open_existing(trove::platform::user_object_name(name_ + "_lock")).status,
              trove::platform::shm_status::not_found);
    outcome second = run({"init", "has", "0", "done"});
    EXPECT_EQ(second.out, "table 0 absent\n");
}

TEST_F(HashProcesses, TheBlockOutlivesItsCreatorAndGoesWithTheLastHolder) {
    std::string download = file("trv-download");
    std::ofstream(download) << "fetched";
    // The value stored in table 6 is the path of a downloaded file, which clean-up deletes. That
    // must wait for the last holder, because others may still read the file.
    child creator(
        env(),
        {"init",   "create", "6",     "1007",          "insert", "6",         "http://127.0.0.1/f",
         download, "create", "0",     "751",           "insert", "0",         "k",
         "v",      "done",   "ready", file("a.ready"), "wait",   file("a.go")});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    child reuser(env(), {"init", "done", "ready", file("b.ready"), "wait", file("b.go")});
    ASSERT_TRUE(wait_for_file(file("b.ready")));
    release("a");
    EXPECT_EQ(creator.finish().status, 0);
    EXPECT_TRUE(fs::exists(download));
    // This process attaches and leaves as well, but the reuser still holds the block, so its exit
    // must remove nothing.
    EXPECT_EQ(run({"init", "lookup", "0", "k", "done"}).out, "k=v\n");
    release("b");
    EXPECT_EQ(reuser.finish().status, 0);
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(block_exists());
}

// The ensure step runs between init and done, so looking for the table and creating it happen
// under one hold of the lock. Without that, two processes could both find no table and load twice.
TEST_F(HashProcesses, ThirtyTwoProcessesStartedAtOnceShareOneLoad) {
    std::vector<child> all;
    for (int i = 0; i < 32; ++i) {
        std::string ready = file("r" + std::to_string(i));
        all.emplace_back(
            env(), std::vector<std::string>{"init", "ensure", "0", "TEXMF", "/tex", "done", "ready",
                                            ready, "wait", file("go"), "lookup", "0", "TEXMF"});
    }
    // All 32 must be attached before any may leave. If early ones ended first, the block could
    // vanish and a late starter would rightly load again, making the count wrong.
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(wait_for_file(file("r" + std::to_string(i))));
    }
    std::ofstream(file("go")).close();
    int loaded = 0;
    for (auto &c : all) {
        outcome o = c.finish();
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // A process printed either loaded or reused, and all must then find the value. The sum
        // counts the loaders, of which there must be exactly one.
        loaded += o.out == "loaded\nTEXMF=/tex\n" ? 1 : 0;
        EXPECT_TRUE(o.out == "loaded\nTEXMF=/tex\n" || o.out == "reused\nTEXMF=/tex\n") << o.out;
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(block_exists());
}

TEST_F(HashProcesses, ACreatorKilledWhileFillingLeavesTheNextToRebuild) {
    // There is no done step, so the process dies holding the lock with its table half filled. The
    // marker it waits for is never created.
    child dying(env(), {"init", "create", "0", "751", "insert", "0", "k", "half", "ready",
                        file("a.ready"), "wait", file("never")});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    dying.kill();
    EXPECT_EQ(dying.finish().status, test_support::killed_status);
    outcome next =
        run({"init", "has", "0", "ensure", "0", "k", "fresh", "done", "lookup", "0", "k"});
    EXPECT_EQ(next.status, 0);
    // On Win32 the mapping and the mutex went with the killed creator's handles, the only
    // ones, so the next process starts afresh and nothing was abandoned in its sight.
    EXPECT_EQ(next.err, test_support::on_posix ? abandoned_warning : "");
    // The dead creator had made table 0, yet it must be reported absent: contents whose filling
    // did not end are thrown away rather than reused.
    EXPECT_EQ(next.out, "table 0 absent\nloaded\nk=fresh\n");
}

TEST_F(HashProcesses, ACreatorEndingWithAFatalErrorLeavesTheLockToTheNextAtOnce) {
    if (!test_support::resource_limits) {
        GTEST_SKIP() << test_support::no_resource_limits;
    }
    // The small_files step comes first so that the limit is in force when init creates the block.
    // The lock is then already held, and the process ends without releasing it.
    outcome dying = run({"small_files", "init", "done"});
    EXPECT_EQ(dying.status, 1);
    // Only the start of the message is compared, which leaves its ending, such as the error
    // number, open.
    EXPECT_EQ(dying.err.rfind("hash_helper: fatal: Can't CreateFileMapping() of size 8388608", 0),
              0u)
        << dying.err;
    // Told at once that the owner is gone: a short time-out fails the test if it must wait.
    outcome next = run({"timeout", "3000", "init", "has", "0", "ensure", "0", "k", "fresh", "done",
                        "lookup", "0", "k"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, abandoned_warning);
    EXPECT_EQ(next.out, "table 0 absent\nloaded\nk=fresh\n");
}

TEST_F(HashProcesses, ACreatorEndingWithAFatalErrorWhileFillingTakesItsBlockAlong) {
    // Here the block already exists when the process exits, unlike in the test before. Its
    // clean-up at exit releases the lock and removes the block, so the next process sees neither a
    // warning nor a half-filled table.
    outcome dying = run({"init", "create", "0", "751", "insert", "0", "k", "half", "exit"});
    EXPECT_EQ(dying.status, 1);
    EXPECT_FALSE(block_exists());
    outcome next = run({"timeout", "3000", "init", "has", "0", "done"});
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(next.out, "table 0 absent\n");
}

// The lock is abandoned as in the killed creator's test, but here the filling had ended and
// another holder is alive. So the warning appears and the contents are kept.
TEST_F(HashProcesses, AReuserKilledWhileStartingLeavesTheFilledBlockInUse) {
    child first = holder("k", "whole", "a");
    child dying(env(), {"init", "ready", file("b.ready"), "wait", file("never")});
    ASSERT_TRUE(wait_for_file(file("b.ready")));
    dying.kill();
    EXPECT_EQ(dying.finish().status, test_support::killed_status);
    outcome next = run({"init", "has", "0", "done", "lookup", "0", "k"});
    EXPECT_EQ(next.err, abandoned_warning);
    EXPECT_EQ(next.out, "table 0 present\nk=whole\n");
    release("a");
    EXPECT_EQ(first.finish().status, 0);
}

TEST_F(HashProcesses, ALastHolderKilledLeavesABlockThatIsReadAfresh) {
    // The done step ran before the kill, so the lock is free and the next process gets no warning.
    // What remains is a block without a living holder, whose contents must not be reused.
    child dying(env(), {"init", "create", "0", "751", "insert", "0", "k", "old", "done", "ready",
                        file("a.ready"), "wait", file("never")});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    dying.kill();
    // Waits until the process is really gone, so that the check below does not see a holder that
    // is still ending.
    dying.finish();
    // A POSIX object stays until the next process finds no holder; a Win32 mapping goes with
    // the last handle, which the system closed with the killed process.
    EXPECT_EQ(block_exists(), test_support::on_posix);
    outcome next = run({"init", "has", "0", "done"});
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(next.out, "table 0 absent\n");
}

TEST_F(HashProcesses, AGrownBlockIsSeenWholeByAProcessThatAttachedBefore) {
    // This process attaches while the block has 8388608 bytes. Everything after its wait step has
    // to notice the growth and map the larger block.
    child early(
        env(), {"init", "create", "0", "751", "done", "ready", file("a.ready"), "wait",
                file("a.go"), "has", "3", "lookup", "3", "alias", "lookup", "0", "late", "status"});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    // The new table's descriptor and buckets lie past the first 8 MiB.
    outcome grower = run({"init", "done", "alloc", "9000000", "insert", "0", "late", "beyond",
                          "create", "3", "4001", "insert", "3", "alias", "target", "status"});
    EXPECT_EQ(grower.out, "exists=1 created=0 size=16777216\n");
    release("a");
    outcome seen = early.finish();
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.err, "");
    // created stays 1 for the process that made the block, while the grower printed 0. Both must
    // report the same new size.
    EXPECT_EQ(seen.out,
              "table 3 present\nalias=target\nlate=beyond\nexists=1 created=1 size=16777216\n");
}

TEST_F(HashProcesses, ALockHeldTooLongTimesOutAndTheWaiterWorksAlone) {
    // Without a done step this process keeps the lock while alive, so the waiter can only time
    // out; there is no dead owner to take over from.
    child stuck(env(), {"init", "ready", file("a.ready"), "wait", file("a.go")});
    ASSERT_TRUE(wait_for_file(file("a.ready")));
    outcome waiter = run({"timeout", "200", "init", "ensure", "0", "k", "mine", "done", "lookup",
                          "0", "k", "status"});
    EXPECT_EQ(waiter.status, 0);
    EXPECT_EQ(waiter.err, "warning: Timeout waiting to lock shared memory access!\n");
    // "loaded" and created=1 show that the waiter made tables of its own instead of touching the
    // block whose lock it never got.
    EXPECT_EQ(waiter.out, "loaded\nk=mine\nexists=1 created=1 size=8388608\n");
    release("a");
    EXPECT_EQ(stuck.finish().status, 0);
}

TEST_F(HashProcesses, ABlockWithAnotherSignatureIsRefused) {
    child first = holder("k", "v", "a");
    trove::platform::shared_mapping block;
    ASSERT_EQ(block.open_existing(trove::platform::user_object_name(name_)).status,
              trove::platform::shm_status::ok);
    // The signature is 276, stored with its low byte 20 first. Clearing that byte leaves 256,
    // which no longer equals the expected size.
    block.data()[0] = 0;
    outcome next = run({"init"});
    EXPECT_EQ(next.status, test_support::aborted_status);
    EXPECT_EQ(next.err,
              "win32hash: assertion failed: hash_bloc->sig == sizeof(hash_memory_description)\n");
    // Restored before the holder is let go, so that its clean-up finds the block as it made it.
    block.data()[0] = 20;  // 276 = 0x114
    release("a");
    EXPECT_EQ(first.finish().status, 0);
}

// Another user is a POSIX test: it needs root to become one.
#ifndef _WIN32
// ---- other users --------------------------------------------------------------------------------

constexpr uid_t stranger = 65534;

/// Runs fn in a forked child that has become another user; its exit status.
template <typename Fn>
int as_stranger(Fn fn) {
    return test_support::run_in_child(
               [&] {
                   // The group is changed first, because after setuid the process no longer has
                   // the right to change it. Status 90 tells a failed switch from a failed check,
                   // which gives 1.
                   if (setgid(stranger) != 0 || setuid(stranger) != 0) {
                       return 90;
                   }
                   return fn();
               },
               child_limit.count())
        .status;
}

TEST_F(HashProcesses, AnotherUserCannotOpenTheBlockOrTheLock) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    child first = holder("k", "secret", "a");
    // Both names are built before the switch, because they contain the user id: built as the
    // stranger they would name different objects.
    std::string block_name = trove::platform::user_object_name(name_);
    std::string lock_name = trove::platform::user_object_name(name_ + "_lock");
    int status = as_stranger([&] {
        trove::platform::shared_mapping block;
        trove::platform::shared_lock lock;
        bool block_refused =
            block.open_existing(block_name).status == trove::platform::shm_status::foreign;
        bool lock_refused = lock.open(lock_name).status == trove::platform::shm_status::foreign;
        // Tries the system call directly as well, so that the refusal does not rest on the
        // library's own check alone.
        int fd = shm_open(block_name.c_str(), O_RDONLY, 0);
        return block_refused && lock_refused && fd < 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    release("a");
    EXPECT_EQ(first.finish().status, 0);
}

TEST_F(HashProcesses, ABlockPlantedByAnotherUserGivesAWarningAndTheRunGoesOn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    std::string block_name = trove::platform::user_object_name(name_);
    int status = as_stranger([&] {
        int fd = shm_open(block_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        // The mode given to shm_open is cut by the umask, so fchmod sets it in full. The size is
        // that of a new block, which leaves ownership and mode as the reasons to refuse it.
        bool planted = fd >= 0 && fchmod(fd, 0666) == 0 && ftruncate(fd, 8388608) == 0;
        return planted ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    // The refusal must not stop the run: the status is 0 and the lookup finds the value in the
    // process's own tables.
    outcome victim =
        run({"init", "create", "0", "751", "insert", "0", "k", "v", "done", "lookup", "0", "k"});
    EXPECT_EQ(victim.status, 0);
    EXPECT_EQ(victim.out, "k=v\n");
    EXPECT_EQ(victim.err, "warning: The shared memory object " + block_name +
                              " belongs to another user or is not private to you (mode 0600); "
                              "this process keeps tables of its own. Set TROVE_SHM_NAME to "
                              "another name, or XDG_RUNTIME_DIR to a directory of yours with mode "
                              "0700.\n");
    // With a private runtime directory the planted name is not the block's any more.
    test_support::temp_tree runtime("trove-xdg");
    std::vector<std::string> vars = env();
    vars.push_back("XDG_RUNTIME_DIR=" + runtime.root());
    // The planted object still exists, yet no warning is expected, because the block now lives in
    // the runtime directory.
    outcome shared = child(vars, {"init", "create", "0", "751", "done", "status"}).finish();
    EXPECT_EQ(shared.status, 0);
    EXPECT_EQ(shared.out, "exists=1 created=1 size=8388608\n");
    EXPECT_EQ(shared.err, "");
}

#endif

// ---- the status command
// ---------------------------------------------------------------------------

TEST_F(HashProcesses, StatusDescribesTheBlockOtherProcessesHold) {
    std::string trove = test_support::built_program("trove");
    if (!fs::exists(trove)) {
        GTEST_SKIP() << "the trove command is not built";
    }
    child first = holder("TEXMF", "/tex", "a");
    const test_support::run_result status = test_support::run_program(
        trove, {"status"}, test_support::environment_with({"TROVE_SHM_NAME=" + name_}));
    const int rc = status.status;
    const std::string text = status.out;
    EXPECT_EQ(rc, 0);
    // Compares the first line only, with its newline, since the rest of the output holds details
    // that are not fixed here.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "shared block: reused (other processes hold it)\n");
    // The row shows table 0 with 751 buckets and the 1 entry that the holder inserted.
    EXPECT_NE(text.find("\n    0  TRV_HASH_CNF              751        1\n"), std::string::npos)
        << text;
    release("a");
    EXPECT_EQ(first.finish().status, 0);
}

}  // namespace hash_process_tests
