// A process of its own for the shared-table tests: runs the steps named on its command line
// against the shared block, printing what it finds on stdout. Waits are bounded, so that a
// broken lock makes a test fail rather than hang.
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "trove/hash.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace {

using namespace trove;

bool wait_for_file(const std::string &path) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st {};
    while (stat(path.c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void touch(const std::string &path) {
    if (std::FILE *f = std::fopen(path.c_str(), "w")) {
        std::fclose(f);
    }
}

void print_lookup(int number, const std::string &key) {
    std::vector<std::string> values = hash_lookup(hash_get_table(number), key);
    std::printf("%s=", key.c_str());
    for (size_t i = 0; i < values.size(); ++i) {
        std::printf("%s%s", i == 0 ? "" : ",", values[i].c_str());
    }
    std::printf("%s\n", values.empty() ? "(none)" : "");
}

/// What a table's user does at start: read its "file" only when the table is new.
void ensure(int number, const std::string &key, const std::string &value) {
    if (hash_get_table(number)) {
        std::printf("reused\n");
        return;
    }
    hash_table table = hash_create(751, number);
    hash_insert(table, key, value);
    std::printf("loaded\n");
}

void print_status() {
    hash_block_info info = hash_block_status();
    std::printf("exists=%d created=%d size=%u\n", info.exists, info.created_here, info.size);
}

/// Runs one step; returns how many arguments it used, or 0 when the step failed.
size_t run_step(const std::vector<std::string> &a, size_t i) {
    const std::string &step = a[i];
    static const std::vector<std::pair<std::string, size_t>> arity = {
        {"timeout", 2}, {"create", 3}, {"insert", 4}, {"lookup", 3}, {"ensure", 4},
        {"has", 2},     {"alloc", 2},  {"save", 2},   {"ready", 2},  {"wait", 2}};
    for (const auto &[name, count] : arity) {
        if (name == step && i + count > a.size()) {
            std::fprintf(stderr, "hash_helper: %s needs %zu arguments\n", step.c_str(), count - 1);
            return 0;
        }
    }
    auto n = [&](size_t k) { return std::atoi(a[i + k].c_str()); };
    if (step == "init") {
        hash_memory_init();
    } else if (step == "done") {
        hash_memory_init_done();
    } else if (step == "timeout") {
        hash_memory_set_lock_timeout(n(1));
        return 2;
    } else if (step == "create") {
        hash_create(static_cast<uint32_t>(n(2)), n(1));
        return 3;
    } else if (step == "insert") {
        hash_insert(hash_get_table(n(1)), a[i + 2], a[i + 3]);
        return 4;
    } else if (step == "lookup") {
        print_lookup(n(1), a[i + 2]);
        return 3;
    } else if (step == "ensure") {
        ensure(n(1), a[i + 2], a[i + 3]);
        return 4;
    } else if (step == "has") {
        std::printf("table %d %s\n", n(1), hash_get_table(n(1)) ? "present" : "absent");
        return 2;
    } else if (step == "alloc") {
        hash_memory_alloc(static_cast<uint32_t>(std::strtoul(a[i + 1].c_str(), nullptr, 10)));
        return 2;
    } else if (step == "save") {
        size_t count = static_cast<size_t>(n(1));
        if (i + 2 + count > a.size()) {
            return 0;
        }
        auto first = a.begin() + static_cast<long>(i + 2);
        hash_save_strings({first, first + static_cast<long>(count)});
        return 2 + count;
    } else if (step == "restore") {
        for (const auto &s : hash_restore_strings()) {
            std::printf("saved %s\n", s.c_str());
        }
        std::printf("first_search=%d\n", first_search ? 1 : 0);
    } else if (step == "status") {
        print_status();
    } else if (step == "ready") {
        std::fflush(stdout);
        touch(a[i + 1]);
        return 2;
    } else if (step == "wait") {
        return wait_for_file(a[i + 1]) ? 2 : 0;
    } else if (step == "exit") {
        // Ends the process the way a fatal error does: exit handlers and destructors run.
        std::exit(1);
    } else if (step == "small_files") {
        // Files may grow to 4 KiB only: the lock object fits, an 8 MiB block does not, and
        // its creation fails with a fatal error while the lock is held.
#ifndef _WIN32
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
#endif
    } else {
        std::fprintf(stderr, "hash_helper: unknown step %s\n", step.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    trv_invocation_name = "hash_helper";
    trv_program_name = "helper";
    if (const char *debug = std::getenv("TROVE_DEBUG")) {
        trv_debug = static_cast<uint32_t>(std::atoi(debug));
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size();) {
        size_t used = run_step(args, i);
        if (used == 0) {
            return 3;
        }
        i += used;
    }
    std::fflush(stdout);
    return 0;
}
