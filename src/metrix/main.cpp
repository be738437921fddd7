// metrix: converts Adobe font metrics to TeX font metrics and virtual property lists.
#include "metrix/driver.h"

int main(int argc, char **argv) {
    return metrix::metrix_main(argc, argv);
}
