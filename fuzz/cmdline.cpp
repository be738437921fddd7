// Command-line parsing: the input is one command line of a generation script.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "process/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input has no terminator, so the copy supplies one; through c_str() the parser sees only
    // what precedes the first NUL.
    const std::string line(reinterpret_cast<const char *>(data), size);
    std::optional<std::string> input, output;
    int count = 0;
    std::optional<trove::command_list> commands =
        trove::parse_cmdline(line.c_str(), &input, &output, count);
    if (commands) {
        for (const trove::command_words &words : *commands)
            (void)trove::join_args(words);
    }
    // Called whether or not parsing succeeded, with the count from the same parse.
    trove::free_commands(commands, count);
    return 0;
}
