// Placeholders for the writers' side so that the program links while it is being written.
// Delete this file when assign/smallcaps/tfm/vpl provide the real functions.
#include "metrix/model.h"

namespace metrix {

void assign_codes() {}
void make_smallcaps() {}
void write_vpl() {}

}  // namespace metrix
