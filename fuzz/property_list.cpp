// The property-list parser: the input read as a VPL file and as a PL file. What it accepts is
// compiled into its TFM (and VF) file, read back, shown as a property list, and that text
// compiled again: it must give the same bytes, unless the writer says it cannot show them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

struct compiled {
    std::vector<unsigned char> tfm, vf;
};

compiled compile(const metrix::virtual_font &font, metrix::pl_kind kind) {
    std::vector<uint32_t> words = metrix::virtual_font_tfm(font);
    compiled c{metrix::bytes_of_words(words), {}};
    if (kind == metrix::pl_kind::vpl) {
        c.vf = metrix::vf_bytes(font, words[6], {});
    }
    return c;
}

void round_trip(const metrix::virtual_font &font, metrix::pl_kind kind) {
    compiled first = compile(font, kind);
    std::string error;
    std::optional<metrix::tfm_file> tfm = metrix::read_tfm_bytes(first.tfm, error);
    std::optional<metrix::vf_file> vf;
    if (kind == metrix::pl_kind::vpl) {
        vf = metrix::read_vf_bytes(first.vf, error);
    }
    if (!tfm || (kind == metrix::pl_kind::vpl && !vf)) {
        std::abort();  // the strict readers refuse what the writers wrote
    }
    std::optional<std::string> text = metrix::property_list_text(*tfm, vf ? &*vf : nullptr, error);
    if (!text) {
        return;
    }
    metrix::pl_result again = metrix::read_property_list(*text, kind);
    if (!again.font) {
        std::abort();
    }
    compiled second = compile(*again.font, kind);
    if (second.tfm != first.tfm || second.vf != first.vf) {
        std::abort();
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
            round_trip(*r.font, kind);
        } catch (const format_refused &) {
        }
    }
    return 0;
}
