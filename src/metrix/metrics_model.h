// The AFM items of a font file as the converter's model.
#pragma once

#include <memory>

#include "fontfile/font_metrics.h"

namespace metrix {

/// Fills the converter's model as read_afm does with the text afm_text gives. With `boxes`,
/// the metrics hold no boxes: each character's box is read from `boxes` when a step first
/// reads it, and the warnings are reported then. The converter's factors must then leave
/// every value as it is (no -e, no -s), so that no box can be out of range.
void install_metrics(const afm_metrics &metrics, std::unique_ptr<deferred_boxes> boxes = {});

}  // namespace metrix
