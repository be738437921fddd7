// GSUB features turned on by the user. A shaper runs the lookups of the features in
// lookup-list order over the glyph string; for a string of one glyph that is the composition
// of the single and alternate lookups, which is what a code of a TFM can show.
#include "fontfile/gsub_features.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "fontfile/table_reader.h"

namespace metrix {

namespace {

constexpr uint16_t single_type = 1;
constexpr uint16_t alternate_type = 3;
constexpr uint16_t ligature_type = 4;
constexpr uint16_t extension_type = 7;
// Lies outside the 16-bit glyph ids, so glyph 0 stays a valid substitute; this is why the maps
// hold int32_t.
constexpr int32_t none = -1;

bool expressible(uint16_t type) {
    return type == single_type || type == alternate_type || type == ligature_type;
}

// One lookup's substitution of each glyph, none where it covers none. Within a lookup the
// first subtable that covers a glyph applies to it.
class lookup_map {
  public:
    explicit lookup_map(size_t glyph_count) : to_(glyph_count, none) {}
    bool covers(uint16_t glyph) const { return glyph < to_.size() && to_[glyph] != none; }
    // The first call for a glyph wins, which keeps the first-subtable rule as long as subtables
    // are read in order. An out-of-range substitute is stored as the glyph itself rather than
    // skipped: with 100 glyphs, set(5, 200) stores 5, so glyph 5 counts as covered and a later
    // subtable cannot change it.
    void set(uint16_t glyph, uint32_t substitute) {
        if (glyph < to_.size() && to_[glyph] == none)
            to_[glyph] = substitute < to_.size() ? static_cast<int32_t>(substitute) : glyph;
    }
    /// Runs the lookup after those that gave `substitute`.
    void apply(std::vector<uint16_t> &substitute) const {
        // Each entry holds what earlier lookups made of its glyph, and that value is looked up,
        // not the entry's index: if entry 3 already holds 7 and this lookup maps 7 to 9, entry 3
        // becomes 9. The unchecked index relies on all values staying below the glyph count, which
        // identity and set ensure.
        for (uint16_t &g : substitute) {
            if (to_[g] != none)
                g = static_cast<uint16_t>(to_[g]);
        }
    }

  private:
    std::vector<int32_t> to_;  // a substitute beyond the font's glyphs leaves the glyph be
};

void read_single(table_reader &table, size_t at, lookup_map &map) {
    uint16_t format = table.u16(at);
    std::optional<size_t> coverage = offset16(table, at, at + 2);
    if (!coverage)
        return;
    if (format == 1) {
        // Unsigned arithmetic covers negative deltas too: a stored -3 reads as 65533, and glyph 10
        // gives 65543, which the cast below reduces to 7.
        auto delta = static_cast<uint16_t>(table.u16(at + 4));
        // Format 1 has no array for the coverage index to point into, so the limit lies above
        // every 16-bit index.
        for (auto [glyph, index] : coverage_glyphs(table, *coverage, 0xFFFF + 1))
            map.set(glyph, static_cast<uint16_t>(glyph + delta));  // modulo 65536
        return;
    }
    if (format != 2) {
        table.fail("an unknown single substitution format");
        return;
    }
    uint16_t count = table.u16(at + 4);
    // The whole array is checked before any entry is read, and the same count then limits the
    // coverage indices. The substitute for index 3 lies at at + 12.
    if (!table.holds(at + 6, count, 2, "substitute glyphs"))
        return;
    for (auto [glyph, index] : coverage_glyphs(table, *coverage, count))
        map.set(glyph, table.u16(at + 6 + 2 * size_t{index}));
}

// Takes the first alternate of each set: a set listing 12 and 40 turns its glyph into 12.
void read_alternate(table_reader &table, size_t at, lookup_map &map) {
    for (auto [glyph, set] : coverage_sets(table, at, "an unknown alternate substitution format",
                                           "alternate set offsets")) {
        if (!table.holds(set, 1, 2, "an alternate set"))
            continue;
        // An empty set covers the glyph and gives it no alternate: it stays itself.
        uint16_t alternates = table.u16(set);
        if (alternates > 0 && table.holds(set + 2, alternates, 2, "alternate glyphs"))
            map.set(glyph, table.u16(set + 2));
        else
            map.set(glyph, glyph);
    }
}

// Gathers all subtables into one map before applying it, so that the output of one subtable is
// never fed to another of the same lookup. Any type but single is read as alternate, so ligature
// lookups must be filtered out before the call.
void apply_lookup(table_reader &table, uint16_t lookup, uint16_t type,
                  std::vector<uint16_t> &substitute) {
    lookup_map map(substitute.size());
    for (size_t at : lookup_subtables(table, lookup, type, extension_type)) {
        if (!table.ok())
            return;
        if (type == single_type)
            read_single(table, at, map);
        else
            read_alternate(table, at, map);
    }
    // After a fault the map may be only partly filled, so the substitutes are left as they were.
    if (table.ok())
        map.apply(substitute);
}

// The features' lookups that can be expressed, each with its type; the others noted.
struct chosen_lookups {
    std::vector<std::pair<uint16_t, uint16_t>> lookups;  // index, type
};

// A feature may be split: its expressible lookups are chosen while the types of the others are
// noted in left_out. A feature that exists but has no lookups ends up in neither list and is not
// absent.
void choose_feature(table_reader &table, const std::string &tag, const language_choice &language,
                    gsub_result &result, chosen_lookups &chosen) {
    std::optional<std::vector<uint16_t>> lookups = feature_lookups(table, tag, language);
    if (!table.ok())
        return;
    if (!lookups) {
        result.absent.push_back(tag);
        return;
    }
    left_out_feature left{tag, {}};
    for (uint16_t lookup : *lookups) {
        uint16_t type = lookup_type(table, lookup, extension_type);
        if (expressible(type)) {
            // Type 0 is neither chosen nor noted. Other types are noted once each, in order of
            // appearance: 6, 6, 5 gives 6, 5.
            chosen.lookups.emplace_back(lookup, type);
        } else if (type != 0 && std::find(left.lookup_types.begin(), left.lookup_types.end(),
                                          type) == left.lookup_types.end()) {
            left.lookup_types.push_back(type);
        }
    }
    if (!left.lookup_types.empty())
        result.left_out.push_back(std::move(left));
}

std::vector<uint16_t> ligature_lookups(table_reader &table, const feature_request &request,
                                       const chosen_lookups &chosen) {
    std::vector<uint16_t> lookups;
    for (auto [lookup, type] : chosen.lookups) {
        if (type == ligature_type)
            lookups.push_back(lookup);
    }
    // These lookups are added without a look at their type, and a font without liga adds nothing
    // and gets no entry in absent.
    if (request.liga) {
        for (uint16_t lookup :
             feature_lookups(table, "liga", request.language).value_or(std::vector<uint16_t>{}))
            lookups.push_back(lookup);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. A lookup shared by
    // liga and a requested feature is then read once: 7, 4 and 4 become 4, 7.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    return lookups;
}

// Every glyph drawn by itself.
std::vector<uint16_t> identity(size_t glyph_count) {
    std::vector<uint16_t> glyphs(glyph_count);
    std::iota(glyphs.begin(), glyphs.end(), uint16_t{0});
    return glyphs;
}

}  // namespace

// The result is all or nothing: either every requested step succeeded, or only the failure text
// and unchanged glyphs come back.
gsub_result read_gsub_features(std::span<const uint8_t> gsub, size_t glyph_count,
                               const feature_request &request) {
    gsub_result result;
    result.substitute = identity(glyph_count);
    if (gsub.empty()) {
        // A font without the table has none of the features.
        result.absent = request.features;
        return result;
    }
    table_reader table(gsub);
    chosen_lookups chosen;
    for (const std::string &tag : request.features)
        choose_feature(table, tag, request.language, result, chosen);
    // Pairs sort by lookup index first, which gives lookup-list order however the features were
    // requested. Dropping duplicates matters as well: a lookup mapping 3 to 7 and 7 to 9, shared
    // by two features and run twice, would turn 3 into 9 instead of 7.
    std::sort(chosen.lookups.begin(), chosen.lookups.end());
    chosen.lookups.erase(std::unique(chosen.lookups.begin(), chosen.lookups.end()),
                         chosen.lookups.end());
    for (auto [lookup, type] : chosen.lookups) {
        if (type != ligature_type && table.ok())
            apply_lookup(table, lookup, type, result.substitute);
    }
    // The substitutes are not passed on, so the ligatures are read independently of the
    // substitutions made above.
    if (table.ok())
        result.ligatures =
            read_ligatures(table, ligature_lookups(table, request, chosen), glyph_count);
    // A fresh result discards half-composed substitutes and the absent and left_out notes, so
    // feature_warnings says nothing about a damaged table. The identity keeps one entry per glyph.
    if (!table.ok()) {
        gsub_result damaged;
        damaged.failure = table.failure();
        damaged.substitute = identity(glyph_count);
        return damaged;
    }
    return result;
}

namespace {

// Both forms begin with "the ", which language_warning cuts off by its length of four characters;
// a change to the opening words has to be matched there.
std::string language_text(const language_choice &language) {
    if (language.script.empty())
        return "the default language system";
    std::string text = "the language system " + tag_text(language.script);
    if (!language.language.empty())
        text += "." + tag_text(language.language);
    return text;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before an item, so a single item gets none; of three, the second gets
        // a comma and the third gets "and".
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> feature_warnings(const gsub_result &result, const feature_request &request,
                                          const std::string &name) {
    std::vector<std::string> warnings;
    for (const std::string &tag : result.absent) {
        warnings.push_back("font file " + name + " has no GSUB feature " + tag_text(tag) + " in " +
                           language_text(request.language) + "; -f " + tag_text(tag) +
                           " changes nothing (metrix --info " + name + " lists its features)");
    }
    for (const left_out_feature &f : result.left_out) {
        std::vector<std::string> types;
        for (uint16_t type : f.lookup_types)
            types.push_back(lookup_type_name(type, false));
        warnings.push_back("feature " + tag_text(f.tag) + " of font file " + name + " has " +
                           listed(types) +
                           " lookups, which a TFM file cannot express; they are left out");
    }
    return warnings;
}

// An empty string means there is nothing to warn about: no script was chosen, the table is empty,
// the language system exists, or a fault stopped the search.
std::string language_warning(std::span<const uint8_t> bytes, const char *table_name,
                             const language_choice &language, const std::string &name) {
    if (language.script.empty() || bytes.empty())
        return "";
    table_reader table(bytes);
    if (has_language_system(table, language) || !table.ok())
        return "";
    // Asking again with the script alone tells the two fallbacks apart: the script's own default
    // language if the script is there, otherwise DFLT.
    bool script_there = has_language_system(table, {language.script, ""});
    if (!table.ok())
        return "";
    std::string instead = script_there ? "the default language of " + tag_text(language.script)
                                       : std::string("the script DFLT");
    return "font file " + name + " has no " + language_text(language).substr(4) + " in its " +
           table_name + " table; " + instead + " is used instead, as a shaper does";
}

// The same number means different things in the two tables: type 2 is "multiple" in GSUB but
// "pair" in GPOS. Types count from 1, hence the index of type - 1; 0 and numbers past the end come
// out as, for example, "type 12".
std::string lookup_type_name(uint16_t type, bool gpos) {
    static const char *const gsub_names[] = {"single",    "multiple",       "alternate",
                                             "ligature",  "context",        "chained context",
                                             "extension", "reverse chained"};
    static const char *const gpos_names[] = {
        "single adjustment", "pair",    "cursive",         "mark to base", "mark to ligature",
        "mark to mark",      "context", "chained context", "extension"};
    if (!gpos && type >= 1 && type <= 8)
        return gsub_names[type - 1];
    if (gpos && type >= 1 && type <= 9)
        return gpos_names[type - 1];
    return "type " + std::to_string(type);
}

}  // namespace metrix
