// trove path F
#include <cstdio>
#include <string_view>

#include "commands.h"
#include "trove/trove.h"

// Prints the search path the library gives for one format, named or numbered as parse_format
// accepts; a leading `--` is skipped before the count.
int cmd_path(int argc, char **argv) {
    int first = argc > 1 && std::string_view(argv[1]) == "--" ? 2 : 1;
    if (argc - first != 1)
        return usage_error("path needs exactly one format");
    trv_file_format format;
    if (!parse_format(argv[first], format))
        return usage_error("unknown format `%s'", argv[first]);
    std::printf("%s\n", trv_init_format(format));
    return 0;
}
