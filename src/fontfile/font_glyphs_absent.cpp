// A build without FreeType reads no font programs.
#include "fontfile/font_glyphs.h"

namespace metrix {

std::unique_ptr<font_glyphs> font_glyphs::open(std::span<const uint8_t>, std::string &error) {
    error = "this build of metrix reads no font programs (it has no FreeType)";
    return nullptr;
}

}  // namespace metrix
