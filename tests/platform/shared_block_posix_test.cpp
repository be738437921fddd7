// The named block and its lock on POSIX: private objects, holder marks that die with their
// process, growth seen through a second mapping, and a mutex that is recursive, exclusive
// between processes, bounded in its waits and usable again after its owner died.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/shared_block.h"

namespace shared_block_tests {

using namespace trove::platform;

constexpr uint64_t mib = 1024 * 1024;

// Gives each test an object name of its own: the process id separates test programs running side
// by side, the counter the tests within one. With process 4321 the first base is
// trvtest_plat4321_0. TearDown removes the name even after a failed assertion, so no object stays
// behind under it.
class SharedBlockPosix : public testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        base_ = "trvtest_plat" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        name_ = user_object_name(base_);
    }
    void TearDown() override { remove_named_object(name_); }
    std::string base_;
    std::string name_;
};

/// Reads one byte from fd with a bounded wait; false on time-out or end of file.
bool await_byte(int fd) {
    // The pipe does not block, so an empty one makes read fail and the loop try again, about a
    // minute in all. A caller that holds the write end itself gets no end of file when the other
    // process dies, only the time-out.
    for (int i = 0; i < 60000; ++i) {
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            return true;
        }
        if (n == 0) {
            return false;
        }
        usleep(1000);
    }
    return false;
}

struct pipe_pair {
    int fds[2] = {-1, -1};
    pipe_pair() {
        if (pipe2(fds, O_NONBLOCK) != 0) {
            // With both ends at -1 the destructor closes nothing, and a later signal() fails its
            // write.
            fds[0] = fds[1] = -1;
        }
    }
    ~pipe_pair() {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    void signal() const {
        // Ends whichever process called it; for a forked child, finish() then returns 99.
        if (write(fds[1], "x", 1) != 1) {
            _exit(99);
        }
    }
};

/// A forked child of the test that runs body beside it and ends at once (_exit, no at-exit
/// handlers: it shares what the test holds). These tests are about what a process inherits
/// and shares with its own children, which only fork shows.
class forked_child {
  public:
    explicit forked_child(const std::function<int()> &body) {
        // Text still buffered at the fork would be copied into the child and could come out twice.
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            _exit(body());
        }
    }
    ~forked_child() {
        // A failed ASSERT leaves the test early, perhaps with the child still in pause(). Killing
        // it and then waiting leaves neither a running process nor a zombie.
        if (pid_ > 0) {
            kill();
            finish();
        }
    }
    // The source gives up the process id, or its destructor would kill the child just handed over.
    // The vector of children below depends on this, as copying is deleted.
    forked_child(forked_child &&other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    forked_child(const forked_child &) = delete;
    forked_child &operator=(const forked_child &) = delete;
    void kill() const { ::kill(pid_, SIGKILL); }
    /// Waits for its end, killing it after a minute; the exit status, or 128 + the signal.
    int finish() {
        if (pid_ <= 0) {
            return -1;
        }
        int raw = 0;
        // waitpid returns 0 while the child runs. After 60000 polls the child is killed once, and
        // the loop goes on until it has been reaped. A child ended by SIGKILL, signal 9, gives
        // 137.
        for (int waited = 0; waitpid(pid_, &raw, WNOHANG) == 0; ++waited) {
            if (waited == 60000) {
                kill();
            }
            usleep(1000);
        }
        // The id may be reused once the child is reaped, so neither the destructor nor a second
        // finish() may act on it.
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

  private:
    pid_t pid_ = -1;
};

TEST_F(SharedBlockPosix, NamesCarryTheEffectiveUserId) {
    EXPECT_EQ(user_object_name("trv_hash_memory"), "/trv_hash_memory." + std::to_string(geteuid()));
}

TEST_F(SharedBlockPosix, ACreatedBlockIsZeroFilledAndPrivateWhateverTheUmask) {
    // This mask would cut a requested 0600 down to 0400, so the expected mode shows that create
    // does not leave it to the umask. The old mask comes back before the first assertion, so that
    // a failure cannot carry it into later tests.
    mode_t old = umask(0277);
    shared_mapping block;
    shm_result r = block.create(name_, mib);
    umask(old);
    ASSERT_EQ(r.status, shm_status::ok);
    struct stat st {};
    ASSERT_EQ(fstat(block.handle(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(block.mapped_size(), mib);
    EXPECT_EQ(block.data()[0], 0);
    EXPECT_EQ(block.data()[mib - 1], 0);
    shared_mapping again;
    // Creating is exclusive: a name already in use is an error, not a way to share the block.
    EXPECT_EQ(again.create(name_, mib).status, shm_status::open_failed);
}

TEST_F(SharedBlockPosix, OpeningFindsTheSameBytesOrNothing) {
    shared_mapping absent;
    EXPECT_EQ(absent.open_existing(name_).status, shm_status::not_found);
    shared_mapping creator;
    ASSERT_EQ(creator.create(name_, mib).status, shm_status::ok);
    creator.data()[1234] = 77;
    shared_mapping other;
    ASSERT_EQ(other.open_existing(name_).status, shm_status::ok);
    EXPECT_EQ(other.mapped_size(), mib);
    EXPECT_EQ(other.data()[1234], 77);
}

class ObjectModes : public SharedBlockPosix, public testing::WithParamInterface<mode_t> {};

TEST_P(ObjectModes, OnlyMode0600IsAccepted) {
    int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The mode given to shm_open passes through the umask; fchmod sets exactly the one under test.
    // Modes narrower than 0600, such as 0400, must be refused like the wider ones.
    ASSERT_EQ(fchmod(fd, GetParam()), 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    close(fd);
    shared_mapping block;
    shared_lock lock;
    shm_status expected = GetParam() == 0600 ? shm_status::ok : shm_status::foreign;
    EXPECT_EQ(block.open_existing(name_).status, expected);
    EXPECT_EQ(lock.open(name_).status, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ObjectModes,
                         testing::Values(0600, 0644, 0660, 0666, 0400, 0700, 0610));

TEST_F(SharedBlockPosix, AnObjectOfAnotherOwnerIsForeign) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give an object away";
    }
    shared_mapping creator;
    ASSERT_EQ(creator.create(name_, mib).status, shm_status::ok);
    ASSERT_EQ(fchown(creator.handle(), 65534, 65534), 0);
    shared_mapping block;
    // Root could open the object whatever its mode, so the refusal has to come from comparing
    // owners.
    EXPECT_EQ(block.open_existing(name_).status, shm_status::foreign);
}

TEST_F(SharedBlockPosix, HolderMarksTellWhetherOthersHoldTheBlock) {
    shared_mapping first;
    ASSERT_EQ(first.create(name_, mib).status, shm_status::ok);
    shared_mapping second;
    ASSERT_EQ(second.open_existing(name_).status, shm_status::ok);
    // Before each call alone holds the opposite of the expected answer or a value already checked.
    // The first answer is false although first has not called mark_holder, so creating a block
    // already counts as holding it. Both mappings are in one process: a mark belongs to the
    // mapping, and close() gives it up.
    bool alone = true;
    ASSERT_TRUE(second.mark_holder(alone));
    EXPECT_FALSE(alone);
    ASSERT_TRUE(first.mark_holder(alone));
    EXPECT_FALSE(alone);
    first.close();
    ASSERT_TRUE(second.mark_holder(alone));
    EXPECT_TRUE(alone);
}

TEST_F(SharedBlockPosix, AKilledHoldersMarkGoesWithIt) {
    shared_mapping mine;
    ASSERT_EQ(mine.create(name_, mib).status, shm_status::ok);
    pipe_pair ready;
    forked_child child([&]() -> int {
        shared_mapping theirs;
        bool alone = false;
        if (theirs.open_existing(name_).status != shm_status::ok || !theirs.mark_holder(alone)) {
            _exit(1);
        }
        // Signalled only once the mark is set, so the parent's first check cannot come too early.
        // SIGKILL then gives the child no chance to release the mark itself.
        ready.signal();
        pause();
        _exit(0);
    });
    ASSERT_TRUE(await_byte(ready.fds[0]));
    bool alone = true;
    ASSERT_TRUE(mine.mark_holder(alone));
    EXPECT_FALSE(alone);
    child.kill();
    // Waiting for the end also orders the steps: the child has gone before the parent asks again.
    EXPECT_EQ(child.finish(), 128 + SIGKILL);
    ASSERT_TRUE(mine.mark_holder(alone));
    EXPECT_TRUE(alone);
}

TEST_F(SharedBlockPosix, AForkedChildNeverCountsItselfAlone) {
    shared_mapping mine;
    ASSERT_EQ(mine.create(name_, mib).status, shm_status::ok);
    forked_child child([&]() -> int {
        bool alone = true;
        // The child uses the mapping it inherited, which the parent still holds, so the answer
        // must be false. Afterwards the parent must find itself alone again: the child's question
        // and end have not disturbed its mark.
        _exit(mine.mark_holder(alone) && !alone ? 0 : 1);
    });
    EXPECT_EQ(child.finish(), 0);
    bool alone = false;
    ASSERT_TRUE(mine.mark_holder(alone));
    EXPECT_TRUE(alone);
}

TEST_F(SharedBlockPosix, GrowthIsSeenThroughASecondMapping) {
    shared_mapping grower;
    ASSERT_EQ(grower.create(name_, mib).status, shm_status::ok);
    shared_mapping reader;
    ASSERT_EQ(reader.open_existing(name_).status, shm_status::ok);
    grower.data()[10] = 1;
    ASSERT_EQ(grower.grow(2 * mib).status, shm_status::ok);
    EXPECT_EQ(grower.data()[10], 1);
    // Offset 1.5 MiB lies in the part added by grow. The reader's mapping still ends at 1 MiB, so
    // it may touch that offset only after remap, while object_size already reports the new size.
    grower.data()[mib + mib / 2] = 42;
    EXPECT_EQ(reader.mapped_size(), mib);
    EXPECT_EQ(reader.object_size(), 2 * mib);
    ASSERT_EQ(reader.remap(2 * mib).status, shm_status::ok);
    EXPECT_EQ(reader.data()[mib + mib / 2], 42);
    EXPECT_EQ(reader.data()[10], 1);
}

TEST_F(SharedBlockPosix, APrivateBlockIsNamedNowhere) {
    shared_mapping own;
    ASSERT_EQ(own.create_private(mib).status, shm_status::ok);
    own.data()[5] = 9;
    // There is no name to reopen the block by, yet growing must keep its bytes as it does for a
    // named one.
    ASSERT_EQ(own.grow(2 * mib).status, shm_status::ok);
    EXPECT_EQ(own.data()[5], 9);
    shared_mapping probe;
    EXPECT_EQ(probe.open_existing(user_object_name("trv_hash_memory_private")).status,
              shm_status::not_found);
}

TEST_F(SharedBlockPosix, TheLockIsRecursiveAndOnlyItsOwnerReleasesIt) {
    shared_lock lock;
    ASSERT_EQ(lock.open(name_).status, shm_status::ok);
    EXPECT_EQ(lock.lock(1000), lock_result::granted);
    EXPECT_EQ(lock.lock(1000), lock_result::granted);
    // Each granted lock needs an unlock of its own. The third unlock comes from a thread that no
    // longer owns the mutex and must report EPERM.
    EXPECT_EQ(lock.depth(), 2);
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.unlock(), EPERM);
}

TEST_F(SharedBlockPosix, AWaitForAHeldLockTimesOut) {
    pipe_pair ready;
    pipe_pair done;
    forked_child child([&]() -> int {
        shared_lock lock;
        if (lock.open(name_).status != shm_status::ok || lock.lock(1000) != lock_result::granted) {
            _exit(1);
        }
        // Sent with the lock held, so the parent's short wait is sure to meet an owner.
        ready.signal();
        await_byte(done.fds[0]);
        _exit(lock.unlock() == 0 ? 0 : 2);
    });
    ASSERT_TRUE(await_byte(ready.fds[0]));
    shared_lock lock;
    ASSERT_EQ(lock.open(name_).status, shm_status::ok);
    EXPECT_EQ(lock.lock(100), lock_result::timed_out);
    // A wait that timed out must leave no trace of ownership: depth stays 0 and unlock is refused.
    EXPECT_EQ(lock.depth(), 0);
    EXPECT_EQ(lock.unlock(), EPERM);
    done.signal();
    // The child has unlocked and ended by now, so the next lock must be granted, not abandoned.
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(lock.lock(1000), lock_result::granted);
    EXPECT_EQ(lock.unlock(), 0);
}

TEST_F(SharedBlockPosix, ALockWhoseOwnerDiedIsAbandonedOnceThenUsable) {
    forked_child child([&]() -> int {
        shared_lock lock;
        bool held =
            lock.open(name_).status == shm_status::ok && lock.lock(1000) == lock_result::granted;
        // _exit skips the destructor of lock, so the process ends while it still owns the mutex.
        _exit(held ? 0 : 1);
    });
    ASSERT_EQ(child.finish(), 0);
    shared_lock lock;
    ASSERT_EQ(lock.open(name_).status, shm_status::ok);
    // The caller owns the lock after abandoned just as after granted, and must unlock it. The
    // result tells it that the last owner died inside; the next lock is an ordinary one.
    EXPECT_EQ(lock.lock(1000), lock_result::abandoned);
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.lock(1000), lock_result::granted);
    EXPECT_EQ(lock.unlock(), 0);
}

TEST_F(SharedBlockPosix, ProcessesSettingUpOneLockAtOnceExcludeEachOther) {
    // The counter lives in an anonymous shared page, so only the lock orders the updates.
    void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto *counter = static_cast<volatile int *>(page);
    pipe_pair start;
    std::vector<forked_child> children;
    for (int i = 0; i < 8; ++i) {
        forked_child child([&]() -> int {
            // Holds every child back until all are forked, so that their calls to open compete to
            // set up the same new lock.
            await_byte(start.fds[0]);
            shared_lock lock;
            if (lock.open(name_).status != shm_status::ok) {
                _exit(1);
            }
            for (int n = 0; n < 2000; ++n) {
                if (lock.lock(30000) != lock_result::granted) {
                    _exit(2);
                }
                // Load and store are separate steps. If two processes both read 5, both write 6
                // and one update is lost; any such loss leaves the total below 8 * 2000 = 16000.
                int value = *counter;
                *counter = value + 1;
                lock.unlock();
            }
            _exit(0);
        });
        children.push_back(std::move(child));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // One byte for each child, as each reads a single byte from the shared pipe.
        start.signal();
    }
    for (auto &child : children) {
        EXPECT_EQ(child.finish(), 0);
    }
    EXPECT_EQ(*counter, 16000);
    munmap(page, 4096);
}

TEST_F(SharedBlockPosix, TheReadyFlagOutlivesEveryOpener) {
    {
        // The inner scope destroys the first lock before the second opens, so the flag must live
        // in the named object and not in a shared_lock.
        shared_lock lock;
        ASSERT_EQ(lock.open(name_).status, shm_status::ok);
        EXPECT_FALSE(lock.block_ready());
        lock.set_block_ready(true);
    }
    shared_lock again;
    ASSERT_EQ(again.open(name_).status, shm_status::ok);
    EXPECT_TRUE(again.block_ready());
}

TEST_F(SharedBlockPosix, ARetiredLockLeavesItsNameToASuccessor) {
    shared_lock old_lock;
    ASSERT_EQ(old_lock.open(name_).status, shm_status::ok);
    old_lock.set_block_ready(true);
    old_lock.retire(name_);
    EXPECT_TRUE(old_lock.retired());
    shared_lock successor;
    ASSERT_EQ(successor.open(name_).status, shm_status::ok);
    EXPECT_FALSE(successor.retired());
    // The old object's flag was set, so a clear one shows that the successor has a new object
    // under the same name.
    EXPECT_FALSE(successor.block_ready());
    // A late process that met the old object must not take the successor's name away.
    old_lock.drop_retired_name(name_);
    shared_lock third;
    ASSERT_EQ(third.open(name_).status, shm_status::ok);
    third.set_block_ready(true);
    // Seeing the flag set through third proves that both opened one object. Had drop_retired_name
    // removed the successor's name, third would have made another, and this flag would still be
    // clear.
    EXPECT_TRUE(successor.block_ready());
}

}  // namespace shared_block_tests
