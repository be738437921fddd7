// AFM reader (being written).
#include "metrix/model.h"

namespace metrix {

void conv_error(std::string_view) {}
int transform(int x, int) {
    return x;
}
void read_afm(std::FILE *) {}

}  // namespace metrix
