// Feature, lookup, coverage and class definition tables of GSUB and GPOS.
#include "fontfile/layout_common.h"

#include <algorithm>

namespace metrix {

namespace {

// The list tables named by the header: version 1.x with its script, feature, lookup lists.
constexpr size_t script_list_field = 4;
constexpr size_t feature_list_field = 6;
constexpr size_t lookup_list_field = 8;

// Compares only the major version at offset 0; the minor version behind it is not read, so 1.0 and
// 1.1 both pass.
bool header_ok(table_reader &table) {
    if (table.u16(0) != 1) {
        table.fail("unknown table version");
        return false;
    }
    return table.ok();
}

// The table of the record `tag` among the records of a tag and an offset from `base` that
// follow their count at `count_at`, or none.
std::optional<size_t> record_named(table_reader &table, size_t count_at, size_t base,
                                   std::string_view tag, const char *what) {
    uint16_t count = table.u16(count_at);
    if (!table.holds(count_at + 2, count, 6, what))
        return {};
    for (uint16_t i = 0; i < count; ++i) {
        size_t record = count_at + 2 + 6 * size_t{i};
        // The first record with the tag ends the search even if its offset is null, which gives
        // none just as a missing tag does.
        if (table.tag_is(record, tag))
            return offset16(table, base, record + 4);
    }
    return {};
}

std::optional<size_t> script_named(table_reader &table, size_t list, std::string_view tag) {
    return record_named(table, list, list, tag, "script records");
}

// The count stands at script + 2, behind the offset of the default language system, while the
// record offsets are relative to the start of the script table; hence two different positions.
std::optional<size_t> language_named(table_reader &table, size_t script, std::string_view tag) {
    return record_named(table, script + 2, script, tag, "language system records");
}

// The script chosen: the one named, else latn where there is one, else DFLT. With `exact`, a
// named script the table lacks gives none.
std::optional<size_t> chosen_script(table_reader &table, const language_choice &choice,
                                    bool exact) {
    std::optional<size_t> list = offset16(table, 0, script_list_field);
    if (!list)
        return {};
    std::optional<size_t> script =
        script_named(table, *list, choice.script.empty() ? "latn" : choice.script);
    // DFLT is tried only after a search that left the table sound, so damage is not taken for a
    // missing script. With `exact` and no script named, DFLT still counts as a match.
    if (!script && table.ok() && !(exact && !choice.script.empty()))
        script = script_named(table, *list, "DFLT");
    return script;
}

// The chosen language system, falling back as a shaper does unless `exact`.
std::optional<size_t> language_system(table_reader &table, const language_choice &choice,
                                      bool exact = false) {
    std::optional<size_t> script = chosen_script(table, choice, exact);
    if (!script)
        return {};
    if (!choice.language.empty()) {
        std::optional<size_t> language = language_named(table, *script, choice.language);
        // Under `exact` a missing language ends here with none; otherwise only a sound table goes
        // on to the script's default language system.
        if (language || exact || !table.ok())
            return language;
    }
    // The first field of a script table is the offset of its default language system, so base and
    // field are the same position. A script without a default gives none.
    return offset16(table, *script, *script);
}

// Appends the lookups of feature `index` when it has the tag; true when it has.
bool add_feature(table_reader &table, size_t list, uint16_t index, std::string_view tag,
                 std::vector<uint16_t> &lookups) {
    // For an index beyond the list feature_tag gives none, which compares unequal to any tag: the
    // result is false and the table is marked damaged.
    if (feature_tag(table, list, index) != tag)
        return false;
    std::vector<uint16_t> own = feature_lookup_indices(table, list, index);
    lookups.insert(lookups.end(), own.begin(), own.end());
    return true;
}

// The lookup `index` of the lookup list, or none.
std::optional<size_t> lookup_at(table_reader &table, uint16_t index) {
    std::optional<size_t> list = offset16(table, 0, lookup_list_field);
    if (!list)
        return {};
    // Without this check an index past the count would read whatever follows the offset array as a
    // lookup offset.
    if (index >= table.u16(*list)) {
        table.fail("a lookup index beyond the lookup list");
        return {};
    }
    return offset16(table, *list, *list + 2 + 2 * size_t{index});
}

}  // namespace

std::string tag_text(std::string tag) {
    // Only blanks at the end go, so "AB  " becomes "AB"; the test for empty ends the loop on a tag
    // of blanks alone.
    while (!tag.empty() && tag.back() == ' ')
        tag.pop_back();
    return tag;
}

std::optional<std::string> feature_tag(table_reader &table, size_t list, uint16_t index) {
    if (index >= table.u16(list)) {
        table.fail("a feature index beyond the feature list");
        return {};
    }
    return table.tag(list + 2 + 6 * size_t{index});
}

std::vector<uint16_t> feature_lookup_indices(table_reader &table, size_t list, uint16_t index) {
    std::vector<uint16_t> lookups;
    // The 6 skips the list's count (2 bytes) and the record's tag (4 bytes): for index 3 the
    // offset lies at list + 24. The index is not compared with the count here; add_feature and
    // describe_feature call feature_tag first, which does that.
    std::optional<size_t> feature = offset16(table, list, list + 6 + 6 * size_t{index});
    if (!feature)
        return lookups;
    uint16_t count = table.u16(*feature + 2);
    if (!table.holds(*feature + 4, count, 2, "a feature's lookup indices"))
        return lookups;
    for (uint16_t i = 0; i < count; ++i)
        lookups.push_back(table.u16(*feature + 4 + 2 * size_t{i}));
    return lookups;
}

std::optional<size_t> offset16(table_reader &table, size_t base, size_t field) {
    uint16_t offset = table.u16(field);
    // None has two meanings here: a null offset leaves the table sound, a damaged table does not.
    // Callers that must tell them apart ask table.ok().
    if (offset == 0 || !table.ok())
        return {};
    return base + offset;
}

std::vector<std::pair<uint16_t, size_t>> coverage_sets(table_reader &table, size_t at,
                                                       const char *format_fault,
                                                       const char *offsets) {
    if (table.u16(at) != 1) {
        table.fail(format_fault);
        return {};
    }
    std::optional<size_t> coverage = offset16(table, at, at + 2);
    uint16_t count = table.u16(at + 4);
    if (!coverage || !table.holds(at + 6, count, 2, offsets))
        return {};
    std::vector<std::pair<uint16_t, size_t>> sets;
    // Passing `count` as the index limit keeps each coverage index inside the offset array checked
    // above. No glyph count is given, so callers have to drop glyphs the font lacks.
    for (auto [glyph, index] : coverage_glyphs(table, *coverage, count)) {
        if (std::optional<size_t> set = offset16(table, at, at + 6 + 2 * size_t{index}))
            sets.emplace_back(glyph, *set);
    }
    return sets;
}

std::optional<std::vector<uint16_t>> feature_lookups(table_reader &table, std::string_view tag,
                                                     const language_choice &choice) {
    if (!header_ok(table))
        return {};
    std::optional<size_t> language = language_system(table, choice);
    std::optional<size_t> features = offset16(table, 0, feature_list_field);
    if (!language || !features)
        return {};
    std::vector<uint16_t> lookups;
    bool found = false;
    uint16_t required = table.u16(*language + 2);
    // The required feature is stored apart from the index list, and 0xFFFF means there is none. It
    // has to be searched too, or a tag that occurs only there would be missed.
    if (required != 0xFFFF)
        found = add_feature(table, *features, required, tag, lookups);
    uint16_t count = table.u16(*language + 4);
    if (!table.holds(*language + 6, count, 2, "a language system's feature indices"))
        return {};
    for (uint16_t i = 0; i < count && table.ok(); ++i) {
        uint16_t index = table.u16(*language + 6 + 2 * size_t{i});
        // add_feature stands to the left of || so that it runs after a match as well; the other
        // way round, the lookups of a second feature with the same tag would be skipped.
        found = add_feature(table, *features, index, tag, lookups) || found;
    }
    // A feature that is present but has no lookups gives an empty list, not none.
    if (!found || !table.ok())
        return {};
    // Lookups apply in the order of the lookup list, whatever order the features name them in: {7,
    // 2} from one feature and {2, 4} from another become {2, 4, 7}.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    return lookups;
}

bool has_language_system(table_reader &table, const language_choice &choice) {
    // The true turns off both fallbacks. With an empty language the script must have a default
    // language system for the answer to be yes.
    return header_ok(table) && language_system(table, choice, true).has_value();
}

uint16_t lookup_type(table_reader &table, uint16_t index, uint16_t extension_type) {
    std::optional<size_t> lookup = lookup_at(table, index);
    if (!lookup)
        return 0;
    uint16_t type = table.u16(*lookup);
    // An extension lookup without subtables has nothing to resolve, so its own type is returned.
    if (type != extension_type || table.u16(*lookup + 4) == 0)
        return table.ok() ? type : 0;
    std::optional<size_t> first = offset16(table, *lookup, *lookup + 6);
    // An extension subtable holds its format, then the wrapped type at offset 2. A null offset of
    // the first subtable gives 0 though the table may be sound.
    uint16_t held = first ? table.u16(*first + 2) : 0;
    return table.ok() ? held : 0;
}

std::vector<size_t> lookup_subtables(table_reader &table, uint16_t index, uint16_t type,
                                     uint16_t extension_type) {
    std::vector<size_t> subtables;
    std::optional<size_t> lookup = lookup_at(table, index);
    if (!lookup)
        return subtables;
    uint16_t lookup_type = table.u16(*lookup);
    uint16_t count = table.u16(*lookup + 4);
    if (!table.holds(*lookup + 6, count, 2, "a lookup's subtable offsets"))
        return subtables;
    for (uint16_t i = 0; i < count && table.ok(); ++i) {
        std::optional<size_t> subtable = offset16(table, *lookup, *lookup + 6 + 2 * size_t{i});
        // A null subtable offset is passed over without marking damage.
        if (!subtable)
            continue;
        if (lookup_type == type) {
            subtables.push_back(*subtable);
        } else if (lookup_type == extension_type && table.u16(*subtable + 2) == type) {
            // The 32-bit offset counts from the extension subtable, not from the lookup, which
            // lets the real subtable lie beyond the reach of 16 bits.
            uint32_t offset = table.u32(*subtable + 4);
            // Compares with the bytes left from the subtable on: in a table of 1000 bytes with the
            // subtable at 900, an offset of 101 is a fault.
            if (table.u16(*subtable) != 1 || offset > table.size() - *subtable) {
                table.fail("an extension subtable beyond the end of the table");
                break;
            }
            subtables.push_back(*subtable + offset);
        }
    }
    return subtables;
}

std::vector<std::pair<uint16_t, uint16_t>> coverage_glyphs(table_reader &table, size_t at,
                                                           uint32_t index_limit,
                                                           size_t glyph_count) {
    std::vector<std::pair<uint16_t, uint16_t>> glyphs;
    uint16_t format = table.u16(at);
    uint16_t count = table.u16(at + 2);
    if (format == 1) {
        if (!table.holds(at + 4, count, 2, "coverage glyphs"))
            return {};
        // In format 1 a glyph's coverage index is its place in the array, so one test of the count
        // covers all the indices.
        if (count > index_limit) {
            table.fail("a coverage table larger than its subtable's lists");
            return {};
        }
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t glyph = table.u16(at + 4 + 2 * size_t{i});
            // Glyphs left out still use up their index, so `i` is stored, not the place in the
            // output.
            if (glyph < glyph_count)
                glyphs.emplace_back(glyph, i);
        }
        return glyphs;
    }
    if (format != 2 || !table.holds(at + 4, count, 6, "coverage ranges")) {
        table.fail("an unknown coverage format");
        return {};
    }
    // Ranges in order, none overlapping another: a table covers each glyph once, so what it
    // gives stays within the glyph count however many ranges it lists.
    uint32_t free_from = 0;
    for (uint16_t i = 0; i < count; ++i) {
        size_t range = at + 4 + 6 * size_t{i};
        uint32_t first = table.u16(range), last = table.u16(range + 2);
        uint32_t index = table.u16(range + 4);
        // last < first is tested first because the unsigned difference would wrap. Glyphs 10 to 14
        // starting at index 3 take indices 3 to 7, so the limit must be at least 8.
        if (last < first || index + (last - first) >= index_limit) {
            table.fail("a coverage range beyond its subtable's lists");
            return {};
        }
        if (first < free_from) {
            table.fail("coverage ranges out of order or overlapping");
            return {};
        }
        // Held in 32 bits: after a range ending at 65535 this is 65536, so a further range fails
        // the order test instead of meeting a wrapped 0.
        free_from = last + 1;
        // The 32-bit counter lets the loop end when `last` is 65535. In a range from glyph 10 with
        // start index 3, glyph 12 gets index 5.
        for (uint32_t g = first; g <= last && g < glyph_count; ++g)
            glyphs.emplace_back(static_cast<uint16_t>(g), static_cast<uint16_t>(index + g - first));
    }
    return glyphs;
}

std::vector<uint16_t> glyph_classes(table_reader &table, size_t at, size_t glyph_count,
                                    uint32_t class_limit) {
    std::vector<uint16_t> classes(glyph_count, 0);
    // Gives the glyphs first..last the class; false when the class is beyond the records.
    auto assign = [&](uint32_t first, uint32_t last, uint16_t value) {
        // The class is tested before the glyphs are looked at, so a class beyond the limit is
        // damage even in a range wholly outside the glyph count.
        if (value >= class_limit) {
            table.fail("a glyph class beyond its subtable's records");
            return false;
        }
        for (uint32_t g = first; g <= last && g < glyph_count; ++g)
            classes[g] = value;
        return true;
    };
    uint16_t format = table.u16(at);
    if (format == 1) {
        uint32_t start = table.u16(at + 2);
        uint16_t count = table.u16(at + 4);
        if (!table.holds(at + 6, count, 2, "class values"))
            return classes;
        for (uint16_t i = 0; i < count; ++i) {
            // The sum is in 32 bits, so a start of 65535 with a second value means 65536, not
            // glyph 0 again.
            if (!assign(start + i, start + i, table.u16(at + 6 + 2 * size_t{i})))
                break;
        }
        return classes;
    }
    uint16_t count = table.u16(at + 2);
    if (format != 2 || !table.holds(at + 4, count, 6, "class ranges")) {
        table.fail("an unknown class definition format");
        return classes;
    }
    uint32_t free_from = 0;  // ranges in order, none overlapping another, as for coverage
    for (uint16_t i = 0; i < count; ++i) {
        size_t range = at + 4 + 6 * size_t{i};
        uint32_t first = table.u16(range), last = table.u16(range + 2);
        if (first < free_from) {
            table.fail("class ranges out of order or overlapping");
            // The classes assigned so far are still returned, so callers must look at table.ok()
            // before relying on them.
            break;
        }
        free_from = last + 1;
        if (!assign(first, last, table.u16(range + 4)))
            break;
    }
    return classes;
}

}  // namespace metrix
