// The outlines of a font program as FreeType reads them, for the whole-process checks:
//   font-outlines glyphs FONT                  one line a glyph: NAME ADVANCE | ENDS | POINTS
//   font-outlines render FONT PT DPI NAME...   the named glyphs in a line, as a PGM image
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "freetype_outlines.h"

int main(int argc, char **argv) {
    if (argc < 3 || (std::strcmp(argv[1], "render") == 0 && argc < 6)) {
        std::fputs("usage: font-outlines glyphs FONT | render FONT PT DPI NAME...\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (std::strcmp(argv[1], "render") == 0) {
        std::vector<std::string> names(argv + 5, argv + argc);
        test_support::grey_map map =
            test_support::freetype_render(bytes, names, std::atoi(argv[3]), std::atoi(argv[4]));
        if (map.pixels.empty()) {
            std::fprintf(stderr, "font-outlines: FreeType cannot render %s\n", argv[2]);
            return 1;
        }
        std::printf("P5 %d %d 255\n", map.width, map.height);
        std::fwrite(map.pixels.data(), 1, map.pixels.size(), stdout);
        return 0;
    }
    std::string error;
    auto glyphs = test_support::freetype_outlines(bytes, error);
    if (!glyphs) {
        std::fprintf(stderr, "font-outlines: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    for (const auto &[name, glyph] : *glyphs)
        std::printf("%s %s\n", name.c_str(), test_support::outline_text(glyph).c_str());
    return 0;
}
