// Prints the directories that one path element stands for, one a line, as `find ROOT -type d`
// prints them: the whole-process side of the subdirectory benchmark.
#include <cstdio>
#include <string>

#include "trove/elt_dirs.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ELEMENT\n", argv[0]);
        return 2;
    }
    std::string element = argv[1];
    const trove::dir_list *list = trove::trv_element_directories(element);
    if (list == nullptr) {
        return 1;
    }
    for (const auto &entry : list->entries) {
        std::fwrite(entry.name.data(), 1, entry.name.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
