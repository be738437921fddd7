// The main of every test program. A child of run_in_child runs its one test silently (the
// test's own output would mix with the body's) until the body ends the process.
#include <gtest/gtest.h>

#include <cstdio>

#include "replay.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!test_support::replay::start_child()) {
        return RUN_ALL_TESTS();
    }
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    // Failures in the replay are the test's own, which it reports itself.
    [[maybe_unused]] const int failed = RUN_ALL_TESTS();
    std::fprintf(stderr, "test child: the test ended before its child body %d ran\n",
                 test_support::replay::target());
    return 125;
}
