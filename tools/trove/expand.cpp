// trove expand [--path] TEXT
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "commands.h"
#include "trove/trove.h"

// Expands a single TEXT through the library and prints the result, which is freed here; options
// stop at `--`, a lone `-` or the first plain argument, and exactly one argument must then be
// left.
int cmd_expand(int argc, char **argv) {
    bool path = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg != "--path")
            return usage_error("unknown option `%s' of expand", argv[i]);
        path = true;
    }
    if (argc - i != 1)
        return usage_error("expand needs exactly one TEXT");
    char *result = path ? trv_expand_path(argv[i]) : trv_expand_variables(argv[i]);
    std::printf("%s\n", result);
    std::free(result);
    return 0;
}
