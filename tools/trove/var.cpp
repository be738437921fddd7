// trove var NAME...
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "commands.h"
#include "trove/trove.h"

// Prints each NAME's value in order; a null one gives an empty line and a final result of 1.
int cmd_var(int argc, char **argv) {
    int first = argc > 1 && std::string_view(argv[1]) == "--" ? 2 : 1;
    // True for both `var` and `var --`.
    if (first == argc)
        return usage_error("var needs at least one NAME");
    int status = 0;
    for (int i = first; i < argc; ++i) {
        char *value = trv_variable_value(argv[i]);
        std::printf("%s\n", value ? value : "");
        if (!value)
            status = 1;
        // A null value is a no-op here.
        std::free(value);
    }
    return status;
}
