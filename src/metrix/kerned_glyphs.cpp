// The glyphs of a font file whose kerns the converter asks for.
#include "metrix/kerned_glyphs.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "metrix/encoding.h"
#include "metrix/model.h"
#include "metrix/smallcaps.h"

namespace metrix {

namespace {

// A capital whose kerns the small capital of a coded character carries (-V): the one whose
// name, its capitals made small letters, is that character's; S for germandbls, I and J for
// dotlessi and dotlessj.
bool lends_small_capital(const std::string &name,
                         const std::unordered_set<std::string_view> &coded) {
    if ((name == "S" && coded.contains("germandbls")) ||
        (name == "I" && coded.contains("dotlessi")) || (name == "J" && coded.contains("dotlessj")))
        return true;
    if (name.empty() || name[0] < 'A' || name[0] > 'Z')
        return false;
    return coded.contains(ascii_lowercase(name));
}

}  // namespace

// The glyphs whose kerns can reach the virtual font. Only characters with a raw code take
// output codes: those the PostScript encoding names, or without one those at a code of their
// own (the glyphs that draw them under the features asked for come with them).
std::vector<bool> kerned_glyphs(const std::vector<afm_glyph> &glyphs) {
    std::unordered_set<std::string_view> coded;
    if (options.ps_encoding_file) {
        for (const std::string &name : ps_encoding().names) {
            if (!name.empty() && name != ".notdef")
                coded.insert(name);
        }
    } else {
        for (const afm_glyph &g : glyphs) {
            if (g.code >= 0 && g.code < 256)
                coded.insert(g.name);
        }
    }
    std::vector<bool> chosen(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const std::string &name = glyphs[i].name;
        chosen[i] =
            coded.contains(name) || (options.vpl_level > 1 && lends_small_capital(name, coded));
    }
    return chosen;
}

}  // namespace metrix
