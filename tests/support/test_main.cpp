// The main of every test program. A child of run_in_child runs its one test silently (the
// test's own output would mix with the body's) until the body ends the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

/// The programs keep indexes of the ls-R files they read in the user's cache: the tests'
/// go into the build tree, never into the cache of whoever runs them.
void use_test_cache() {
    const std::string cache = TROVE_TEST_BIN_DIR "/../test-cache";
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", cache.c_str());
    CreateDirectoryA(cache.c_str(), nullptr);
#else
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
#endif
}

}  // namespace

int main(int argc, char **argv) {
    use_test_cache();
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
