// Reading the facts of a font.
#include "family/font_facts.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "fontfile/layout_common.h"
#include "fontfile/sfnt_tables.h"
#include "fontfile/table_reader.h"
#include "metrix/font_file.h"

namespace metrix::family {

namespace {

// Collects what a family installer needs to know about one font: names, style, slant, glyph names,
// small capital and figure features, and whether its names are reserved. read_font_facts chooses
// by file name between two readers that fill the same structure. The AFM reader goes through the
// text line by line, while the font file reader takes glyphs and metrics from the converter's
// reader and the rest from the OS/2, name and GSUB tables. Both settle slant and the default
// figure style last, since these depend on values gathered earlier. Failure is an empty optional
// with a message in error.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The match is case-sensitive and may fall anywhere in the name, as in "BoldOblique". "Italic" is
// deliberately no match here, so an italic font isn't taken for a slanted one by its name.
bool names_oblique(std::string_view name) {
    return contains(name, "Oblique") || contains(name, "Slanted") || contains(name, "Inclined");
}

bool reserves_names(std::string_view licence) {
    return contains(licence, "Reserved Font Name");
}

// Old-style figures stand about as high as the lower case, lining ones as the capitals.
bool oldstyle_by_heights(std::optional<int> zero_top, std::optional<int> x_height,
                         std::optional<int> cap_height) {
    // Without all three heights there is nothing to compare, and the figures count as lining.
    if (!zero_top || !x_height || !cap_height)
        return false;
    // Compares the zero with the midpoint of the two heights, doubled to stay in whole numbers.
    // With an x-height of 450 and capitals of 700 the sum is 1150: a zero of 460 gives 920 and is
    // old-style, one of 710 gives 1420 and is not.
    return *zero_top * 2 < *x_height + *cap_height;
}

// Stripping the carriage return lets files with CRLF line ends read like the others. The result is
// a view into the caller's text and lives no longer than that.
std::string_view trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The item of a C line that begins with `key`, as its words.
std::vector<std::string_view> c_item(std::string_view line, std::string_view key) {
    // For "C 48 ; WX 500 ; N zero ; B 24 -14 476 676 ;" the key N gives one word, "zero", and B
    // gives four. An absent key, or one without a value, gives an empty list.
    size_t at = 0;
    while (at <= line.size()) {
        size_t end = line.find(';', at);
        // When no semicolon is left, end is npos and the length is huge; substr cuts it to what
        // remains, so the last item needs no closing semicolon.
        std::string_view item = trimmed(line.substr(at, end - at));
        // The blank after the key is required so that a key doesn't match a longer one that starts
        // with the same letters, such as W and WX.
        if (item.starts_with(key) && item.size() > key.size() &&
            (item[key.size()] == ' ' || item[key.size()] == '\t')) {
            std::vector<std::string_view> words;
            std::string_view rest = item.substr(key.size());
            while (!(rest = trimmed(rest)).empty()) {
                size_t blank = rest.find_first_of(" \t");
                words.push_back(rest.substr(0, blank));
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
            }
            return words;
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return {};
}

struct afm_heights {
    std::optional<int> zero_top, x_height, cap_height;
};

// Lines with other keys are ignored, and a repeated key replaces the earlier value. Numbers go
// through a temporary string because strtod and atoi need a terminator that a view doesn't have;
// text that is no number reads as 0.
void read_afm_line(std::string_view line, font_facts &facts, afm_heights &heights) {
    size_t blank = line.find_first_of(" \t");
    std::string_view key = line.substr(0, blank);
    std::string_view value = blank == std::string_view::npos ? "" : trimmed(line.substr(blank));
    if (key == "FontName") {
        facts.ps_name = value;
    } else if (key == "FamilyName") {
        facts.family_name = value;
    } else if (key == "FullName") {
        facts.full_name = value;
    } else if (key == "Weight") {
        facts.style = value;
    } else if (key == "ItalicAngle") {
        facts.italic_angle = std::strtod(std::string(value).c_str(), nullptr);
    } else if (key == "XHeight") {
        heights.x_height = std::atoi(std::string(value).c_str());
    } else if (key == "CapHeight") {
        heights.cap_height = std::atoi(std::string(value).c_str());
    } else if (key == "Notice" || key == "Comment") {
        // Once found, the reservation sticks, since a licence can spread over many Notice and
        // Comment lines and later ones must not clear it.
        facts.reserved_names = facts.reserved_names || reserves_names(value);
    } else if (key == "C" || key == "CH") {
        std::vector<std::string_view> name = c_item(line, "N");
        if (name.empty())
            return;
        facts.glyphs.insert(std::string(name[0]));
        std::vector<std::string_view> box = c_item(line, "B");
        // The box lists left, bottom, right and top, so the fourth number is the height wanted:
        // 676 for "B 24 -14 476 676".
        if (name[0] == "zero" && box.size() == 4)
            heights.zero_top = std::atoi(std::string(box[3]).c_str());
    }
}

std::optional<font_facts> afm_facts(const std::string &file, const std::string &bytes,
                                    std::string &error) {
    if (!bytes.starts_with("StartFontMetrics")) {
        error = "! " + file + " is no AFM file: it does not begin with StartFontMetrics";
        return std::nullopt;
    }
    font_facts facts;
    facts.file = file;
    afm_heights heights;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        read_afm_line(trimmed(std::string_view(bytes).substr(at, end - at)), facts, heights);
        at = end + 1;
    }
    // These tests wait until the whole file is read, because they combine values from separate
    // lines that may come in any order.
    facts.oblique = names_oblique(facts.full_name) || names_oblique(facts.ps_name);
    facts.oldstyle_default =
        oldstyle_by_heights(heights.zero_top, heights.x_height, heights.cap_height);
    return facts;
}

// The table of an sfnt; none when it is absent or its directory or place is damaged.
std::optional<std::span<const uint8_t>> sfnt_table(std::span<const uint8_t> font,
                                                   const char (&tag)[5]) {
    sfnt_table_lookup lookup = find_sfnt_table(font, tag);
    if (!lookup.found)
        return std::nullopt;
    return lookup.bytes;
}

// A name record's text: UTF-16 of the Windows platform, one byte a character of the Macintosh
// one; characters beyond ASCII become "?", which no name test looks for.
std::string name_text(std::span<const uint8_t> bytes, bool wide) {
    std::string text;
    // Wide text needs two bytes a step, so the bound leaves out an odd last byte instead of
    // reading past the end. The high byte comes first: 0x00 0x41 gives "A".
    for (size_t i = 0; i + (wide ? 1 : 0) < bytes.size(); i += wide ? 2 : 1) {
        unsigned c = wide ? (bytes[i] << 8 | bytes[i + 1]) : bytes[i];
        text += c < 128 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Name `id` of the name table, the Windows English record first.
std::string font_name(std::span<const uint8_t> table, uint16_t id) {
    table_reader reader(table);
    uint16_t count = reader.u16(2), strings = reader.u16(4);
    if (!reader.holds(6, count, 12, "name records"))
        return {};
    std::string found;
    for (size_t record = 6; record < 6 + 12 * size_t{count}; record += 12) {
        uint16_t platform = reader.u16(record), language = reader.u16(record + 4);
        if (reader.u16(record + 6) != id || (platform != 1 && platform != 3))
            continue;
        size_t length = reader.u16(record + 8), offset = strings + size_t{reader.u16(record + 10)};
        // Checking the offset first keeps the unsigned subtraction from wrapping. A record that
        // points outside the table is skipped and the search goes on.
        if (offset > table.size() || length > table.size() - offset)
            continue;
        std::string text = name_text(table.subspan(offset, length), platform == 3);
        // Language 0x409 is United States English and ends the search; otherwise the first record
        // with any text is kept as a fallback.
        if (platform == 3 && language == 0x409)
            return text;
        if (found.empty())
            found = text;
    }
    return found;
}

bool has_feature(std::optional<std::span<const uint8_t>> gsub, const char (&tag)[5]) {
    if (!gsub)
        return false;
    table_reader reader(*gsub);
    std::optional<std::vector<uint16_t>> lookups = feature_lookups(reader, tag);
    // A feature counts only if the table read without error and the feature leads to at least one
    // lookup.
    return reader.ok() && lookups && !lookups->empty();
}

// The top of a glyph's box, read from the font only for the glyphs asked for.
std::optional<int> glyph_top(const font_file_result &read, std::string_view name) {
    const std::vector<afm_glyph> &glyphs = read.metrics->glyphs;
    for (size_t entry = 0; entry < glyphs.size(); ++entry) {
        if (glyphs[entry].name != name)
            continue;
        // Without deferred boxes the metrics already hold the glyph's top; otherwise the box is
        // fetched by the glyph's position in the metrics list.
        if (!read.boxes)
            return glyphs[entry].ury;
        std::string warning;
        return read.boxes->box(entry, warning).ury;
    }
    return std::nullopt;
}

void read_tables(std::span<const uint8_t> font, font_facts &facts) {
    if (std::optional<std::span<const uint8_t>> os2 = sfnt_table(font, "OS/2")) {
        table_reader reader(*os2);
        facts.weight_class = reader.u16(4);
        facts.width_class = reader.u16(6);
        facts.oblique = (reader.u16(62) & 0x200) != 0;
        // If the table is too short for these fields, weight and width are cleared so that a
        // failed read isn't taken for a real class.
        if (!reader.ok())
            facts.weight_class = facts.width_class = std::nullopt;
    }
    if (std::optional<std::span<const uint8_t>> names = sfnt_table(font, "name")) {
        // Names 16 and 17 hold the typographic family and style. Names 1 and 2 are the fallback,
        // as they group at most four styles and may put a weight into the family name.
        facts.family_name = font_name(*names, 16);
        if (facts.family_name.empty())
            facts.family_name = font_name(*names, 1);
        facts.style = font_name(*names, 17);
        if (facts.style.empty())
            facts.style = font_name(*names, 2);
        facts.full_name = font_name(*names, 4);
        facts.reserved_names =
            reserves_names(font_name(*names, 0)) || reserves_names(font_name(*names, 13));
    }
    std::optional<std::span<const uint8_t>> gsub = sfnt_table(font, "GSUB");
    facts.has_smcp = has_feature(gsub, "smcp");
    facts.has_onum = has_feature(gsub, "onum");
    facts.has_lnum = has_feature(gsub, "lnum");
}

std::optional<font_facts> file_facts(const std::string &file, const std::string &bytes,
                                     std::string &error) {
    std::span<const uint8_t> font(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    // Boxes are read for the two glyphs that tell the figures, not for every glyph, and no
    // kerns: a font's class kerning can pair every glyph with every other.
    feature_request no_kerns;
    no_kerns.kern = false;
    font_file_result read = read_font_deferring_boxes({font.begin(), font.end()}, file, no_kerns);
    if (!read.metrics) {
        error = read.error;
        return std::nullopt;
    }
    font_facts facts;
    facts.file = file;
    facts.font_file = true;
    facts.ps_name = read.metrics->font_name;
    facts.italic_angle = read.metrics->italic_angle.value_or(0);
    for (const afm_glyph &glyph : read.metrics->glyphs)
        facts.glyphs.insert(glyph.name);
    read_tables(font, facts);
    // Must follow read_tables, which assigns oblique from the OS/2 flag and fills in the names
    // tested here.
    facts.oblique = facts.oblique || names_oblique(facts.full_name) || names_oblique(facts.style);
    // The height of the capitals is measured on the glyph H, while the x-height comes from the
    // metrics; if any is absent the figures count as lining.
    facts.oldstyle_default =
        oldstyle_by_heights(glyph_top(read, "zero"), read.metrics->x_height, glyph_top(read, "H"));
    return facts;
}

}  // namespace

std::optional<font_facts> read_font_facts(const std::string &file, const std::string &bytes,
                                          std::string &error) {
    if (is_font_file_name(file))
        return file_facts(file, bytes, error);
    return afm_facts(file, bytes, error);
}

}  // namespace metrix::family
