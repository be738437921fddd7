// metrix-family: installs a font family for LaTeX in one command.
#include "family/command.h"

int main(int argc, char **argv) {
    return metrix::family::family_main(argc, argv);
}
