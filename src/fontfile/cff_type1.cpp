// A font file's CFF font as Type 1, each glyph advancing by its hmtx advance.
#include "fontfile/cff_type1.h"

#include <algorithm>
#include <vector>

#include "fontfile/cff.h"
#include "fontfile/sfnt_tables.h"
#include "fontfile/table_reader.h"

namespace metrix {

namespace {

struct horizontal_metrics {
    unsigned units_per_em = 0;
    std::vector<uint16_t> advances;
    std::string error;
};

// The advances of `glyphs` glyphs: the glyphs beyond the hmtx table's long entries take its
// last advance.
horizontal_metrics read_advances(std::span<const uint8_t> bytes, size_t glyphs) {
    horizontal_metrics m;
    sfnt_table_lookup head = find_sfnt_table(bytes, "head");
    sfnt_table_lookup hhea = find_sfnt_table(bytes, "hhea");
    sfnt_table_lookup hmtx = find_sfnt_table(bytes, "hmtx");
    for (const sfnt_table_lookup *t : {&head, &hhea, &hmtx}) {
        if (!t->error.empty() || !t->found) {
            m.error = !t->error.empty() ? t->error : "it lacks one of the tables head, hhea, hmtx";
            return m;
        }
    }
    table_reader head_in(head.bytes), hhea_in(hhea.bytes), hmtx_in(hmtx.bytes);
    m.units_per_em = head_in.u16(18);
    uint16_t long_metrics = hhea_in.u16(34);
    if (!head_in.ok() || !hhea_in.ok() || m.units_per_em == 0 || long_metrics == 0 ||
        !hmtx_in.holds(0, long_metrics, 4, "hmtx")) {
        m.error = "its head, hhea or hmtx table is damaged";
        return m;
    }
    for (size_t gid = 0; gid < glyphs; ++gid)
        m.advances.push_back(hmtx_in.u16(4 * std::min<size_t>(gid, long_metrics - 1)));
    return m;
}

std::string cff_error(const std::string &shown, const std::string &error, bool cid_keyed = false) {
    if (cid_keyed) {
        return "! font file " + shown +
               " holds a CID-keyed CFF font, which metrix cannot write as a Type 1 font; "
               "convert a name-keyed font";
    }
    return "! font file " + shown + " cannot be written as a Type 1 font: " + error;
}

}  // namespace

cff_type1_result type1_of_font_file(std::span<const uint8_t> bytes, std::string_view shown) {
    cff_type1_result result;
    std::string file(shown);
    sfnt_table_lookup cff = find_sfnt_table(bytes, "CFF ");
    if (!cff.error.empty()) {
        result.cff = true;
        result.program.error = cff_error(file, cff.error);
    }
    if (!cff.found)
        return result;
    result.cff = true;
    cff_result read = read_cff(cff.bytes);
    if (!read.font) {
        result.program.error = cff_error(file, read.error, read.cid_keyed);
        return result;
    }
    horizontal_metrics metrics = read_advances(bytes, read.font->charstrings.size());
    if (!metrics.error.empty()) {
        result.program.error = cff_error(file, metrics.error);
        return result;
    }
    result.ps_name = read.font->name;
    result.program = write_type1_font(*read.font, metrics.advances, metrics.units_per_em, shown);
    return result;
}

}  // namespace metrix
