// The property-list parser: the input read as a VPL file and as a PL file; what it accepts is
// compiled into its TFM and VF files, the TFM file read back and shown as a property list,
// and that text parsed again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "texfont/errors.h"
#include "texfont/pl_writer.h"
#include "texfont/property_list.h"
#include "texfont/vf_file.h"
#include "texfont/vf_tfm.h"

namespace {

// A font too large for its files ends only this input.
struct format_refused {};

[[noreturn]] void refuse(std::string_view) {
    throw format_refused{};
}

void compile_and_show(const metrix::virtual_font &font) {
    std::vector<uint32_t> words = metrix::virtual_font_tfm(font);
    metrix::vf_bytes(font, words.size() > 6 ? words[6] : 0, {});
    std::string error;
    std::optional<metrix::tfm_file> tfm =
        metrix::read_tfm_bytes(metrix::bytes_of_words(words), error);
    if (!tfm) {
        return;
    }
    if (std::optional<std::string> text = metrix::property_list_text(*tfm, nullptr, error)) {
        metrix::read_property_list(*text, metrix::pl_kind::pl);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    metrix::set_format_error_handler(refuse);
    std::string_view text(reinterpret_cast<const char *>(data), size);
    for (metrix::pl_kind kind : {metrix::pl_kind::vpl, metrix::pl_kind::pl}) {
        metrix::pl_result r = metrix::read_property_list(text, kind);
        if (!r.font) {
            continue;
        }
        try {
            compile_and_show(*r.font);
        } catch (const format_refused &) {
        }
    }
    return 0;
}
