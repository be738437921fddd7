// A tiny program for the tests of the child support, the same on every platform: it runs
// its arguments as steps in order.
//   out TEXT    writes TEXT on standard output     err TEXT   writes TEXT on standard error
//   env NAME    writes NAME's value, or "-"         cwd        writes the working directory
//   argv0       writes its own argv[0]              count      writes how many bytes came in
//   ready       writes a line and flushes           drain      reads its input to the end
//   sleep S     waits S seconds                     exit N     ends with status N
//   words       writes every later argument, each ended by a NUL byte, and stops
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

long input_size() {
    long size = 0;
    while (std::getchar() != EOF) {
        ++size;
    }
    return size;
}

bool step(const std::string &name, const char *arg) {
    if (name == "out" || name == "err") {
        std::fputs(arg, name == "out" ? stdout : stderr);
    } else if (name == "env") {
        const char *value = std::getenv(arg);
        std::fputs(value != nullptr ? value : "-", stdout);
    } else if (name == "sleep") {
        std::fflush(nullptr);
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(arg)));
    } else if (name == "exit") {
        std::fflush(nullptr);
        std::exit(std::atoi(arg));
    } else {
        return false;
    }
    return true;
}

bool bare_step(const std::string &name, char **argv) {
    if (name == "cwd") {
        std::fputs(std::filesystem::current_path().generic_string().c_str(), stdout);
    } else if (name == "argv0") {
        std::fputs(argv[0], stdout);
    } else if (name == "count") {
        std::printf("%ld", input_size());
    } else if (name == "ready") {
        std::puts("ready");
        std::fflush(stdout);
    } else if (name == "drain") {
        input_size();
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // The tests compare bytes, so no line ends are translated.
    for (int fd = 0; fd < 3; ++fd) {
        _setmode(fd, _O_BINARY);
    }
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "words") {
            for (++i; i < argc; ++i) {
                std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
            }
            return 0;
        }
        if (bare_step(argv[i], argv)) {
            continue;
        }
        if (i + 1 < argc && step(argv[i], argv[i + 1])) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "test tool: unknown step %s\n", argv[i]);
        return 120;
    }
    return 0;
}
