// Encodings (being written).
#include "metrix/model.h"

namespace metrix {

void read_encodings() {}

}  // namespace metrix
