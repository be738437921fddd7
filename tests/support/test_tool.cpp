// A tiny program for the tests of the child support, the same on every platform: it runs
// its arguments as steps in order.
//   out TEXT    writes TEXT on standard output     err TEXT   writes TEXT on standard error
//   env NAME    writes NAME's value, or "-"         cwd        writes the working directory
//   argv0       writes its own argv[0]              count      writes how many bytes came in
//   ready       writes a line and flushes           drain      reads its input to the end
//   sleep S     waits S seconds                     exit N     ends with status N
//   words       writes every later argument, each ended by a NUL byte, and stops
//   record FILE writes every later argument, each ended by a NUL byte, into FILE, and stops
// A copy of the tool under another name first runs the steps kept beside it in NAME.steps
// (words, each ended by a NUL byte), then its arguments: so a test makes it a script of its
// own that receives its arguments byte for byte on every platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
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

/// The file of this running program.
std::filesystem::path own_file(const char *argv0) {
#ifdef _WIN32
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    if (length > 0 && length < sizeof name) {
        return std::string(name, length);
    }
#else
    std::error_code error;
    std::filesystem::path name = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return name;
    }
#endif
    return argv0;
}

/// The steps kept beside a copy of the tool, then its arguments.
std::vector<std::string> steps_of(int argc, char **argv) {
    std::vector<std::string> words;
    std::filesystem::path self = own_file(argv[0]);
    if (self.stem() != "trove-test-tool") {
        std::ifstream kept(std::filesystem::path(self).replace_extension(".steps"),
                           std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
             start = end + 1) {
            words.push_back(text.substr(start, end - start));
        }
    }
    words.insert(words.end(), argv + 1, argv + argc);
    return words;
}

/// Writes words, each ended by a NUL byte, to stream.
void write_words(std::FILE *stream, const std::vector<std::string> &words, size_t from) {
    for (size_t i = from; i < words.size(); ++i) {
        std::fwrite(words[i].c_str(), 1, words[i].size() + 1, stream);
    }
}

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // The tests compare bytes, so no line ends are translated.
    for (int fd = 0; fd < 3; ++fd) {
        _setmode(fd, _O_BINARY);
    }
#endif
    const std::vector<std::string> words = steps_of(argc, argv);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "words") {
            write_words(stdout, words, i + 1);
            return 0;
        }
        if (words[i] == "record" && i + 1 < words.size()) {
            std::FILE *file = std::fopen(words[i + 1].c_str(), "wb");
            if (file == nullptr) {
                std::perror(words[i + 1].c_str());
                return 121;
            }
            write_words(file, words, i + 2);
            return std::fclose(file) == 0 ? 0 : 121;
        }
        if (bare_step(words[i], argv)) {
            continue;
        }
        if (i + 1 < words.size() && step(words[i], words[i + 1].c_str())) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "test tool: unknown step %s\n", words[i].c_str());
        return 120;
    }
    return 0;
}
