// The checks of a font program: the glyphs its encoding names, and its licence.
#include <algorithm>
#include <cstdio>
#include <set>

#include "doctor/checkup.h"
#include "doctor/encoding_file.h"
#include "doctor/text_files.h"
#include "fontfile/font_program.h"

namespace doctor {

namespace {

// The embedding bits of OS/2 fsType: a restricted licence, and bitmaps only.
constexpr uint16_t restricted_licence = 0x0002;
// This bit lies outside the low four that licence() compares as one value, so it can be set beside
// any of them.
constexpr uint16_t bitmaps_only = 0x0200;

std::string hex(uint16_t value) {
    // "0x", four digits and the ending null take seven characters; a 16-bit value never needs more
    // than four digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

// A family's fonts share their programs: each is read once.
const metrix::font_program_facts &checkup::program_facts(const std::string &program,
                                                         const std::string &program_file) {
    // The key is the path of the file, not the name in the map line, so two names for one file
    // share the facts read under the first.
    auto known = programs_.find(program_file);
    if (known != programs_.end())
        return known->second;
    std::optional<std::string> bytes = read_text_file(program_file);
    // The span only borrows the bytes, which live until this function returns, after the program
    // has been read. A file that can't be read is passed on as empty data, so that the reader's
    // answer decides what is reported.
    const std::span<const uint8_t> data(
        reinterpret_cast<const uint8_t *>(bytes ? bytes->data() : ""), bytes ? bytes->size() : 0);
    return programs_.emplace(program_file, metrix::read_font_program(data, program)).first->second;
}

void checkup::glyphs_and_licence(const program_use &use) {
    const std::string &program = use.program, &program_file = use.program_file;
    const metrix::font_program_facts &facts = program_facts(program, program_file);
    // This test comes first: when `readable` is false, `error` holds the reason for skipping and
    // is not to be reported as damage to the font.
    if (!facts.readable) {
        add(outcome::skipped,
            "the glyphs and the licence of " + program + " are not checked: " + facts.error);
        return;
    }
    if (!facts.error.empty()) {
        add(outcome::problem, program + " (" + program_file + ") can't be read as a font (" +
                                  facts.error + "): install it again");
        return;
    }
    // Without an encoding file there are no names to compare, but the licence is checked all the
    // same.
    if (!use.encoding_file.empty())
        glyphs_of_encoding(use, facts.glyph_names);
    licence(program, facts.fs_type);
}

// The glyphs that reach the output: those at the codes where the TFM has a character (a
// conversion leaves out the characters whose glyphs the font lacks), or every one the
// encoding names where the TFM could not be read.
std::vector<std::string> checkup::glyphs_used(const std::string &tfm_name,
                                              const encoding_glyphs &encoding) {
    const std::optional<std::vector<bool>> &characters = tfms_[tfm_name].characters;
    if (!characters)
        return encoding.names;
    std::vector<std::string> used;
    // Stops at the end of the shorter list, so a code that only one of the two covers is never
    // counted.
    for (size_t code = 0; code < encoding.slots.size() && code < characters->size(); ++code) {
        const std::string &name = encoding.slots[code];
        // A glyph that stands at several codes is taken once, at the first of them. ".notdef"
        // marks an empty slot and is not a glyph to miss.
        if ((*characters)[code] && name != ".notdef" &&
            std::find(used.begin(), used.end(), name) == used.end()) {
            used.push_back(name);
        }
    }
    return used;
}

void checkup::glyphs_of_encoding(const program_use &use, const std::vector<std::string> &glyphs) {
    encoding_glyphs names = read_encoding_glyphs(read_text_file(use.encoding_file).value_or(""));
    // Without usable names a comparison would say nothing, so the check ends with this one
    // finding.
    if (!names.error.empty()) {
        add(outcome::problem,
            use.encoding + " (" + use.encoding_file + ") is no encoding file: " + names.error);
        return;
    }
    // A set, because each name of the encoding is looked up in it and a font can have thousands of
    // glyphs.
    const std::set<std::string> present(glyphs.begin(), glyphs.end());
    std::vector<std::string> missing;
    // The missing names come in the order of glyphs_used(), which is the order of the codes when
    // the TFM was read.
    for (const std::string &name : glyphs_used(use.tfm_name, names)) {
        if (!present.contains(name))
            missing.push_back(name);
    }
    // Also reached when the encoding has no glyph at a code the TFM uses: nothing is asked for, so
    // nothing is missing.
    if (missing.empty()) {
        add(outcome::ok, use.program + " has every glyph that " + use.encoding + " names for " +
                             use.tfm_name + ".tfm");
        return;
    }
    add(outcome::problem, use.program + " lacks " + std::to_string(missing.size()) +
                              (missing.size() == 1 ? " glyph" : " glyphs") + " that " +
                              use.encoding + " names for characters of " + use.tfm_name + ".tfm (" +
                              joined(missing) +
                              "), which print as nothing: convert the font again from this "
                              "font program, or install the program it was converted from");
}

void checkup::licence(const std::string &program, uint16_t fs_type) {
    // Where several usage bits are set, the least restrictive one holds.
    if ((fs_type & 0x000F) == restricted_licence) {
        // Only the exact value 2 in the low four bits leads here. 0x0002 forbids embedding, while
        // 0x0006 has the bit 0x0004 as well and passes on to the next test.
        add(outcome::problem, "the licence of " + program + " forbids embedding it (fsType " +
                                  hex(fs_type) + "), so PDF and PostScript output can't " +
                                  "carry it: use another font, or ask its vendor for a " +
                                  "licence that allows embedding");
    } else if (fs_type & bitmaps_only) {
        // Tested second, so 0x0202 is reported as restricted and 0x0204 as bitmaps only.
        add(outcome::problem, "the licence of " + program + " allows embedding its bitmaps " +
                                  "only (fsType " + hex(fs_type) + "), so PDF and PostScript " +
                                  "output can't carry its outlines: use another font");
    } else {
        // What is left, such as 0x0000, 0x0004 or 0x0008, has neither limit.
        add(outcome::ok,
            "the licence of " + program + " allows embedding it (fsType " + hex(fs_type) + ")");
    }
}

}  // namespace doctor
