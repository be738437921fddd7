// The CFF table of an OpenType font: header, INDEXes, top and Private DICTs and charset.
#include "fontfile/cff.h"

#include <algorithm>
#include <cmath>

#include "fontfile/cff_dict.h"
#include "fontfile/cff_strings.h"

namespace metrix {

namespace {

// DICT operators used here.
constexpr cff_operator op_version = 0, op_notice = 1, op_full_name = 2, op_family_name = 3,
                       op_weight = 4, op_font_bbox = 5, op_charset = 15, op_charstrings = 17,
                       op_private = 18, op_subrs = 19, op_default_width = 20, op_nominal_width = 21,
                       op_blue_values = 6, op_other_blues = 7, op_family_blues = 8,
                       op_family_other_blues = 9, op_std_hw = 10, op_std_vw = 11;
// These operators take two bytes in a DICT, the escape byte 12 and then the number given here:
// FontMatrix is 12 7.
constexpr cff_operator op_copyright = cff_escaped(0), op_fixed_pitch = cff_escaped(1),
                       op_italic_angle = cff_escaped(2), op_underline_position = cff_escaped(3),
                       op_underline_thickness = cff_escaped(4), op_charstring_type = cff_escaped(6),
                       op_font_matrix = cff_escaped(7), op_blue_scale = cff_escaped(9),
                       op_blue_shift = cff_escaped(10), op_blue_fuzz = cff_escaped(11),
                       op_stem_snap_h = cff_escaped(12), op_stem_snap_v = cff_escaped(13),
                       op_force_bold = cff_escaped(14), op_language_group = cff_escaped(17),
                       op_ros = cff_escaped(30);

// The state shared by the functions below: the whole table, the font's own strings and the first
// error. Functions that return bool give false once something failed, with the reason in `error`.
// string_of can't do so, since it returns text, so code that reads strings has to look at `error`
// afterwards. `strings` must be filled before the first string_of call.
struct reader {
    cff_bytes table;
    std::vector<cff_bytes> strings;
    std::string error;

    // Only the first reason is kept, so a caller may add a more general one after a failed call
    // without hiding the exact one. The false result lets callers write `return in.fail(...)`.
    bool fail(const std::string &reason) {
        if (error.empty())
            error = reason;
        return false;
    }

    std::string string_of(double sid) {
        if (sid < 0 || sid > 65535 || sid != std::floor(sid))
            return fail("CFF table damaged: a string id is no number of a string"), "";
        auto id = static_cast<size_t>(sid);
        if (id < cff_standard_string_count)
            return std::string(cff_standard_string(static_cast<unsigned>(id)));
        // Ids go on from the standard strings into the font's String INDEX. CFF has 391 standard
        // strings, so id 391 is the font's string 0 and id 400 its string 9. The return above
        // keeps the subtraction from wrapping.
        if (id - cff_standard_string_count >= strings.size())
            return fail("CFF table damaged: string id " + std::to_string(id) + " names no string"),
                   "";
        cff_bytes text = strings[id - cff_standard_string_count];
        return std::string(text.begin(), text.end());
    }

    std::string string_entry(const cff_dict &dict, cff_operator op) {
        // A missing entry gives an empty string and no error; a bad id gives an empty string too,
        // but sets `error`.
        std::optional<double> sid = dict.optional_number(op);
        return sid ? string_of(*sid) : "";
    }

    // An offset operand, checked to lie inside the table.
    bool offset(double value, size_t &at, const char *what) {
        // DICT numbers are doubles, so sign, fraction and range are tested before the cast. A
        // value equal to the table's size passes, so whoever reads at the offset must still check
        // how many bytes are left.
        if (value < 0 || value != std::floor(value) || value > static_cast<double>(table.size()))
            return fail(std::string("CFF table damaged: ") + what + " offset beyond the table");
        at = static_cast<size_t>(value);
        return true;
    }

    // `end` receives the position just after the INDEX, which is how read_cff goes from one to the
    // next. `at` is passed by value, so `end` may point to the caller's own variable for it. On
    // failure neither `objects` nor `*end` is changed.
    bool index(size_t at, const char *what, std::vector<cff_bytes> &objects,
               size_t *end = nullptr) {
        cff_index read = read_cff_index(table, at, what);
        if (!read.error.empty())
            return fail("CFF table damaged: " + read.error);
        objects = std::move(read.objects);
        if (end != nullptr)
            *end = read.end;
        return true;
    }

    bool dict(cff_bytes data, const char *what, cff_dict &out) {
        // `out` is set even when the DICT has an error; read_cff still looks into it after a
        // failure.
        out = read_cff_dict(data, what);
        return out.error.empty() || fail("CFF table damaged: " + out.error);
    }
};

void read_top_strings(reader &in, const cff_dict &dict, cff_top &top) {
    top.version = in.string_entry(dict, op_version);
    top.notice = in.string_entry(dict, op_notice);
    top.copyright = in.string_entry(dict, op_copyright);
    top.full_name = in.string_entry(dict, op_full_name);
    top.family_name = in.string_entry(dict, op_family_name);
    top.weight = in.string_entry(dict, op_weight);
}

bool read_top(reader &in, const cff_dict &dict, cff_top &top) {
    read_top_strings(in, dict, top);
    top.fixed_pitch = dict.number(op_fixed_pitch, 0) != 0;
    top.italic_angle = dict.number(op_italic_angle, 0);
    // Here and below, the second argument is the value that CFF prescribes when the operator is
    // absent.
    top.underline_position = dict.number(op_underline_position, -100);
    top.underline_thickness = dict.number(op_underline_thickness, 50);
    if (dict.has(op_font_matrix)) {
        const std::vector<double> &m = dict.entries.at(op_font_matrix);
        // The count is checked because the copy below goes into storage of fixed size. A zero at
        // m[0] or m[3], the horizontal and vertical scale, is refused.
        if (m.size() != 6 || m[0] == 0 || m[3] == 0)
            return in.fail("CFF table damaged: the FontMatrix is no matrix of six numbers");
        std::copy(m.begin(), m.end(), top.font_matrix.begin());
    }
    if (dict.has(op_font_bbox)) {
        const std::vector<double> &box = dict.entries.at(op_font_bbox);
        if (box.size() != 4)
            return in.fail("CFF table damaged: the FontBBox is no box of four numbers");
        std::copy(box.begin(), box.end(), top.font_bbox.begin());
    }
    // This also reports a bad string id met in read_top_strings, which returns nothing itself.
    return in.error.empty();
}

// The glyph names: charset 0 names glyph i by string id i; formats 0, 1 and 2 list ids.
bool read_charset(reader &in, const cff_dict &dict, size_t glyphs,
                  std::vector<std::string> &names) {
    // Glyph 0 is .notdef in every font and the charset leaves it out, so the lists read below
    // start with glyph 1.
    names.assign(1, ".notdef");
    double where = dict.number(op_charset, 0);
    if (where == 0) {
        // The predefined charset 0 ends at id 228. Glyphs from 229 on get string id 0, which is
        // .notdef, so the list still has one name for each glyph.
        for (size_t gid = 1; gid < glyphs; ++gid)
            names.push_back(in.string_of(gid < 229 ? static_cast<double>(gid) : 0));
        return in.error.empty();
    }
    // The values 1 and 2 stand for the predefined Expert and ExpertSubset charsets and are no
    // offsets, so they must be caught before the offset is used.
    if (where == 1 || where == 2)
        return in.fail("the CFF font has an expert charset, which metrix does not read");
    size_t at = 0;
    if (!in.offset(where, at, "charset"))
        return false;
    // Gives -1 past the end of the table, which no real byte can be, so the tests for negative
    // values below find a charset that is cut short.
    auto byte = [&](size_t i) { return i < in.table.size() ? in.table[i] : -1; };
    int format = byte(at++);
    while (names.size() < glyphs) {
        int hi = byte(at), lo = byte(at + 1);
        if (format < 0 || format > 2 || hi < 0 || lo < 0)
            return in.fail("CFF table damaged: the charset is cut short or of no known format");
        unsigned first = hi << 8 | lo;
        at += 2;
        // How many ids follow `first` in the same range. Format 0 has no ranges, so it stays 0 and
        // each entry names one glyph; format 1 stores it in one byte, format 2 in two. With first
        // 34 and left 2, the next three glyphs get ids 34, 35 and 36: A, B and C.
        long left = 0;
        if (format == 1) {
            left = byte(at++);
        } else if (format == 2) {
            int h = byte(at), l = byte(at + 1);
            left = h < 0 || l < 0 ? -1 : h << 8 | l;
            at += 2;
        }
        if (left < 0)
            return in.fail("CFF table damaged: the charset is cut short");
        // The last range may reach beyond the last glyph, so the glyph count stops it as well.
        // Each round adds at least one name, so the outer loop comes to an end.
        for (long i = 0; i <= left && names.size() < glyphs; ++i)
            names.push_back(in.string_of(first + i));
        if (!in.error.empty())
            return false;
    }
    return true;
}

void read_private_values(const cff_dict &dict, cff_private &priv) {
    // CFF writes these arrays as differences, each number counted from the one before: -15 15 683
    // stands for -15 0 683.
    priv.blue_values = dict.delta_array(op_blue_values);
    priv.other_blues = dict.delta_array(op_other_blues);
    priv.family_blues = dict.delta_array(op_family_blues);
    priv.family_other_blues = dict.delta_array(op_family_other_blues);
    priv.stem_snap_h = dict.delta_array(op_stem_snap_h);
    priv.stem_snap_v = dict.delta_array(op_stem_snap_v);
    // These stay empty when the font leaves them out, so that a missing value can be told from one
    // that was given.
    priv.blue_scale = dict.optional_number(op_blue_scale);
    priv.blue_shift = dict.optional_number(op_blue_shift);
    priv.blue_fuzz = dict.optional_number(op_blue_fuzz);
    priv.std_hw = dict.optional_number(op_std_hw);
    priv.std_vw = dict.optional_number(op_std_vw);
    priv.force_bold = dict.number(op_force_bold, 0) != 0;
    std::optional<double> group = dict.optional_number(op_language_group);
    if (group && (*group == 0 || *group == 1))  // the only language groups there are
        priv.language_group = static_cast<int>(*group);
    priv.default_width = dict.number(op_default_width, 0);
    priv.nominal_width = dict.number(op_nominal_width, 0);
}

bool read_private(reader &in, const cff_dict &top, cff_private &priv) {
    auto entry = top.entries.find(op_private);
    if (entry == top.entries.end())
        return in.fail("CFF table damaged: the font has no Private DICT");
    if (entry->second.size() != 2)
        return in.fail("CFF table damaged: the Private DICT's place is no size and offset");
    size_t size = 0, at = 0;
    // The operands are the size and then the offset. Comparing with `size() - at` avoids a sum,
    // and can't wrap because `at` was checked first: in a table of 1000 bytes, offset 990 leaves
    // room for 10.
    if (!in.offset(entry->second[0], size, "Private DICT") ||
        !in.offset(entry->second[1], at, "Private DICT") || size > in.table.size() - at)
        return in.fail("CFF table damaged: the Private DICT lies beyond the table");
    cff_dict dict;
    if (!in.dict(in.table.subspan(at, size), "Private", dict))
        return false;
    read_private_values(dict, priv);
    if (std::optional<double> subrs = dict.optional_number(op_subrs)) {
        // With the Private DICT at 2000 and an operand of 45, the INDEX is at 2045. A font without
        // this operator has no local subroutines, which is no error.
        size_t from = 0;
        // The local subroutines' offset counts from the Private DICT.
        if (!in.offset(*subrs + static_cast<double>(at), from, "Subrs"))
            return false;
        return in.index(from, "Subrs", priv.subrs);
    }
    return true;
}

bool read_font(reader &in, const cff_dict &top, cff_font &font) {
    if (top.has(op_ros))
        return in.fail("the CFF font is CID-keyed");
    if (top.number(op_charstring_type, 2) != 2)
        return in.fail("the CFF font's charstrings are not of Type 2, which metrix reads");
    size_t at = 0;
    if (!top.has(op_charstrings))
        return in.fail("CFF table damaged: the font has no CharStrings");
    // The CharStrings come first because their number is the number of glyphs, which read_charset
    // needs to know where to stop.
    if (!in.offset(top.number(op_charstrings, 0), at, "CharStrings") ||
        !in.index(at, "CharStrings", font.charstrings))
        return false;
    if (font.charstrings.empty())
        return in.fail("CFF table damaged: the font has no glyphs");
    return read_top(in, top, font.top) &&
           read_charset(in, top, font.charstrings.size(), font.glyph_names) &&
           read_private(in, top, font.priv);
}

}  // namespace

cff_result read_cff(cff_bytes table) {
    reader in{table, {}, {}};
    cff_result result;
    // Byte 0 is the major version and byte 2 the size of the header. The first INDEX starts where
    // the header ends, so that size is used instead of a fixed 4.
    if (table.size() < 4 || table[0] != 1 || table[2] < 4) {
        result.error = "CFF table damaged: no CFF header of version 1";
        return result;
    }
    std::vector<cff_bytes> names, tops, global;
    size_t at = 0;
    cff_font font;
    cff_dict top;
    // The four INDEXes follow one another without gaps, and each start is known only from the end
    // of the one before, so the order is fixed. The strings are loaded here, before a DICT refers
    // to them.
    bool ok = in.index(table[2], "Name", names, &at) && in.index(at, "Top DICT", tops, &at) &&
              in.index(at, "String", in.strings, &at) &&
              in.index(at, "Global Subr", font.global_subrs, &at);
    if (ok && (names.empty() || tops.empty()))
        ok = in.fail("CFF table damaged: the table holds no font");
    ok = ok && in.dict(tops.front(), "Top", top) && read_font(in, top, font);
    if (!ok) {
        result.error = in.error;
        // Lets the caller tell a CID-keyed font, which read_font refuses, from a damaged table.
        // When the failure came before the Top DICT was read, `top` is still empty and this is
        // false.
        result.cid_keyed = !tops.empty() && top.has(op_ros);
        return result;
    }
    // Only the first font of the table is read: its name here, and its Top DICT above.
    font.name.assign(names.front().begin(), names.front().end());
    result.font = std::move(font);
    return result;
}

}  // namespace metrix
