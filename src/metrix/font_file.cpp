// Font files as input: recognised by their names, read whole, reported in the converter's way.
#include "metrix/font_file.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "metrix/encoding.h"
#include "metrix/font_program.h"
#include "metrix/metrics_model.h"
#include "metrix/model.h"

namespace metrix {

namespace {

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    name.remove_prefix(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != suffix[i])
            return false;
    }
    return true;
}

// Far below what the 32-bit offsets of a font file reach, and above the largest fonts made
// (collections of CJK fonts come to some 100 MB): more is no font, as /dev/zero or a pipe
// that never ends is none.
constexpr size_t max_font_file_mb = 256;
constexpr size_t max_font_file_bytes = max_font_file_mb << 20;

// The whole stream: in one read where its size is known (a font file is read at the
// start of every conversion, and growing a buffer block by block costs more than the
// read), else block by block (a pipe). None when it is larger than a font file can be.
std::optional<std::vector<uint8_t>> read_all(std::FILE *stream) {
    std::vector<uint8_t> bytes;
    long size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        size = std::ftell(stream);
        std::rewind(stream);
    }
    if (size > 0) {
        if (static_cast<unsigned long>(size) > max_font_file_bytes)
            return std::nullopt;
        bytes.resize(static_cast<size_t>(size) + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
    }
    uint8_t block[1 << 16];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        if (bytes.size() + n > max_font_file_bytes)
            return std::nullopt;
        bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
}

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
    std::string lower = name;
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return coded.contains(lower);
}

// The glyphs whose kerns can reach the virtual font. Only characters with a raw code take
// output codes: those the PostScript encoding names, or without one those at a code of their
// own.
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

}  // namespace

bool is_font_file_name(std::string_view name) {
    return ends_with_ignoring_case(name, ".otf") || ends_with_ignoring_case(name, ".ttf");
}

trv_file_format font_file_format(std::string_view name) {
    return ends_with_ignoring_case(name, ".otf") ? TRV_FMT_OPENTYPE : TRV_FMT_TRUETYPE;
}

void read_font_file(std::FILE *stream, std::string_view name) {
    std::optional<std::vector<uint8_t>> read = read_all(stream);
    bool failed = std::ferror(stream) != 0;
    trv_traced_fclose(stream);
    if (failed)
        conv_error("! can't read font file " + std::string(name));
    if (!read) {
        conv_error("! font file " + std::string(name) + " is larger than " +
                   std::to_string(max_font_file_mb) + " MB, more than any font holds");
    }
    std::vector<uint8_t> bytes = std::move(*read);
    // The boxes are read as the steps need them, unless -e or -s transform them: a value out of
    // range must then stop the conversion at once, as it stops that of the AFM.
    make_font_program(bytes, name);
    bool deferred = options.efactor == 1.0f && options.slant == 0.0f;
    font_file_result result = deferred
                                  ? read_font_deferring_boxes(std::move(bytes), name, kerned_glyphs)
                                  : read_font_bytes(bytes, name, kerned_glyphs);
    if (!result.metrics)
        conv_error(result.error);
    for (const std::string &warning : result.warnings)
        conv_error(warning);
    report_font_program();
    install_metrics(*result.metrics, std::move(result.boxes));
}

}  // namespace metrix
