// LIGKERN statements: every line of the input becomes a LIGKERN comment of an output
// encoding, applied to a small font with ligatures and kerns of its own, which is then
// written as TFM and VPL files (with small caps, so that the rewritten programs are copied).
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion.h"
#include "memory_file.h"

namespace {

constexpr const char *font =
    "StartFontMetrics 2.0\n"
    "FontName Fuzz-Roman\n"
    "ItalicAngle -10\n"
    "StartCharMetrics 12\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 700 ; N A ; B 10 0 690 700 ;\n"
    "C 86 ; WX 680 ; N V ; B 5 -10 675 700 ;\n"
    "C 97 ; WX 450 ; N a ; B 30 -10 430 460 ;\n"
    "C 102 ; WX 300 ; N f ; B 20 0 380 700 ; L i fi ; L l fl ; L f ff ;\n"
    "C 105 ; WX 270 ; N i ; B 20 0 250 680 ;\n"
    "C 108 ; WX 270 ; N l ; B 20 0 250 700 ;\n"
    "C 111 ; WX 500 ; N o ; B 30 -10 470 460 ;\n"
    "C 174 ; WX 550 ; N fi ; B 20 0 530 700 ;\n"
    "C 175 ; WX 550 ; N fl ; B 20 0 530 700 ;\n"
    "C -1 ; WX 600 ; N ff ; B 20 0 580 700 ; L i ffi ;\n"
    "C -1 ; WX 820 ; N ffi ; B 20 0 800 700 ;\n"
    "C -1 ; WX 700 ; N Aacute ; B 10 0 690 900 ;\n"
    "EndCharMetrics\n"
    "StartKernPairs 6\n"
    "KPX A V -80\nKPX V A -80\nKPX V a -60\nKPX V o -60\nKPX f i 10\nKPX space A -20\n"
    "EndKernPairs\n"
    "CC Aacute 2 ; PCC A 0 0 ; PCC acute 200 200 ;\n"
    "EndFontMetrics\n";

std::string encoding_with(std::string_view statements) {
    std::string text = "/FuzzEncoding [\n";
    const char *names[] = {"space", "A", "V", "a", "f", "i", "l", "o", "fi", "fl", "ff", "ffi"};
    for (int code = 0; code < 256; ++code) {
        text += code < 12 ? std::string("/") + names[code] : "/.notdef";
        text += code % 8 == 7 ? "\n" : " ";
    }
    text += "]\n";
    for (std::string_view line : fuzz::split_lines(statements)) {
        text += "% LIGKERN ";
        text += line;
        text += "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view statements(reinterpret_cast<const char *>(data), size);
    fuzz::convert_in_memory(fuzz::out_encoding | fuzz::smallcaps_vpl, font,
                            encoding_with(statements));
    return 0;
}
