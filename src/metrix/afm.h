// The AFM reader (read_afm, in model.h). It reads through the converter's line and token
// machinery and its number parsers, which the encoding reader shares.
#pragma once

#include "metrix/messages.h"
#include "metrix/model.h"
#include "metrix/numbers.h"
