// Variable, brace and tilde expansion: every line of the input but the last is NAME=VALUE,
// set in the environment for this input only; the last line is expanded as a search path
// and as a file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "library.h"
#include "memory_file.h"
#include "trove/expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_library();
    const std::string input(reinterpret_cast<const char *>(data), size);
    if (input.find('\0') != std::string::npos)
        return 0;  // the environment cannot hold one
    std::vector<std::string_view> lines = fuzz::split_lines(input);
    if (lines.empty())
        return 0;
    std::vector<std::string> set;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        size_t equals = lines[i].find('=');
        if (equals == 0 || equals == std::string_view::npos)
            continue;
        std::string name(lines[i].substr(0, equals));
        // Only names of its own: the library's settings stay as they are for the next input.
        if (std::getenv(name.c_str()) != nullptr)
            continue;
        if (setenv(name.c_str(), std::string(lines[i].substr(equals + 1)).c_str(), 1) == 0)
            set.push_back(name);
    }
    fuzz::run_library([&] {
        (void)trove::trv_expand_path(lines.back());
        (void)trove::trv_expand_name(lines.back());
    });
    for (const std::string &name : set)
        unsetenv(name.c_str());
    return 0;
}
