// What the proof reads besides what the search finds: the input as a TFM file set through
// TeX's lig/kern machine (a word of every code), as an encoding file, as a Type 1 font
// program split for embedding, and as a map line's PostScript.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "doctor/map_line.h"
#include "pdf/pdf_fonts.h"
#include "proof/encoding_file.h"
#include "proof/map_lines.h"
#include "texfont/ligkern_machine.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    if (std::optional<metrix::tfm_file> tfm = metrix::read_tfm_bytes(bytes, error)) {
        // The proof sets only fonts whose programs TeX would load.
        if (metrix::ligkern_fault(*tfm).empty()) {
            std::vector<int> word(256);
            std::iota(word.begin(), word.end(), 0);
            (void)metrix::ligkern_machine(*tfm).set_word(word);
        }
    }
    (void)metrix::parse_encoding_file(text, error);
    (void)metrix::split_type1(std::span<const uint8_t>(data, size), error);
    if (std::optional<doctor::map_line> line = doctor::parse_map_line(text.substr(0, 256))) {
        metrix::map_entry entry{*line, "fuzz.map"};
        metrix::read_transform(entry);
    }
    return 0;
}
