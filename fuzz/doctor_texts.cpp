// The texts the font checks read: each line a map line, the whole input an encoding file, a
// style file and an updmap.cfg.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doctor/encoding_file.h"
#include "doctor/engine_maps.h"
#include "doctor/map_line.h"
#include "doctor/text_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    for (std::string_view line : doctor::lines_of(input))
        (void)doctor::parse_map_line(line);
    (void)doctor::read_encoding_glyphs(input);
    (void)doctor::maps_loaded_by_style(input);
    (void)doctor::maps_named_by_updmap(input);
    return 0;
}
