/*
 * Lowers this process's own limits with setrlimit, so that a later allocation, write or open fails
 * within the test; the Win32 versions do nothing.
 */
#include "resource_limits.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#endif

namespace test_support {

#ifdef _WIN32

void limit_address_space(std::size_t) {}
void limit_file_size(std::size_t) {}
void exhaust_descriptors() {}

#else

void limit_address_space(std::size_t more) {
    // The first number in statm is the total program size in pages, the same amount that RLIMIT_AS
    // bounds.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const rlim_t limit_bytes =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + more;
    const rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_AS, &limit);
}

void limit_file_size(std::size_t bytes) {
    // The default action of SIGXFSZ would end the process before the write could return its error.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void exhaust_descriptors() {
    // The limit is lifted again at exit, where the sanitizers want descriptors of their own.
    static rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    std::atexit([] { setrlimit(RLIMIT_NOFILE, &saved); });
    // dup returns the lowest free descriptor, so every number below it is in use: with 0 to 2
    // open, next is 3, and a limit of 3 allows only 0 to 2.
    const int next = dup(0);
    close(next);
    // The hard limit stays as it was, so the exit handler may raise the soft one again.
    const rlimit limit{static_cast<rlim_t>(next), saved.rlim_max};
    setrlimit(RLIMIT_NOFILE, &limit);
}

#endif

}  // namespace test_support
