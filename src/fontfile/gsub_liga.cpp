// The two-glyph ligatures of feature liga.
#include "fontfile/gsub_liga.h"

#include <set>
#include <utility>

#include "fontfile/layout_common.h"
#include "fontfile/table_reader.h"

namespace metrix {

namespace {

// Collects the glyph pairs that a GSUB table joins into one ligature. read_liga resolves the
// feature's lookups and hands them to read_ligatures, which walks subtables, ligature sets and
// ligatures through one table_reader and filters the raw list at the end. Faults gather in that
// reader instead of being returned step by step, so read_liga copies the failure only after the
// walk.
constexpr uint16_t ligature_type = 4;
constexpr uint16_t extension_type = 7;

// The ligature at `at`, when it has two components.
void add_ligature(table_reader &table, size_t at, uint16_t first,
                  std::vector<glyph_ligature> &out) {
    uint16_t ligature = table.u16(at);
    uint16_t components = table.u16(at + 2);
    // The count includes the first glyph, which comes from the coverage table, so a count of 2
    // leaves one glyph index to read at offset 4.
    if (components != 2)
        return;
    out.push_back({first, table.u16(at + 4), ligature});
}

// One ligature substitution subtable (format 1).
void read_subtable(table_reader &table, size_t at, std::vector<glyph_ligature> &out) {
    for (auto [glyph, set] : coverage_sets(table, at, "an unknown ligature substitution format",
                                           "ligature set offsets")) {
        uint16_t count = table.u16(set);
        if (!table.holds(set + 2, count, 2, "ligature offsets"))
            return;
        for (uint16_t i = 0; i < count && table.ok(); ++i) {
            std::optional<size_t> ligature = offset16(table, set, set + 2 + 2 * size_t{i});
            if (ligature)
                add_ligature(table, *ligature, glyph, out);
        }
    }
}

}  // namespace

std::vector<glyph_ligature> read_liga(std::span<const uint8_t> gsub, size_t glyph_count,
                                      std::string &failure) {
    table_reader table(gsub);
    std::optional<std::vector<uint16_t>> lookups = feature_lookups(table, "liga");
    std::vector<glyph_ligature> ligatures =
        read_ligatures(table, lookups.value_or(std::vector<uint16_t>{}), glyph_count);
    failure = table.failure();
    return ligatures;
}

std::vector<glyph_ligature> read_ligatures(table_reader &table,
                                           const std::vector<uint16_t> &lookups,
                                           size_t glyph_count) {
    std::vector<glyph_ligature> all;
    for (uint16_t lookup : lookups) {
        for (size_t subtable : lookup_subtables(table, lookup, ligature_type, extension_type))
            read_subtable(table, subtable, all);
    }
    // A fault found late also discards what earlier subtables gave.
    if (!table.ok())
        return {};
    std::vector<glyph_ligature> kept;
    std::set<std::pair<uint16_t, uint16_t>> seen;
    for (const glyph_ligature &l : all) {
        bool ours = l.first < glyph_count && l.second < glyph_count && l.ligature < glyph_count;
        // The insert succeeds for the earliest pair only: with 5 + 6 giving 9 and later 12, just 9
        // is kept. The range test runs first, so an entry with a glyph out of range does not claim
        // its pair.
        if (ours && seen.insert({l.first, l.second}).second)
            kept.push_back(l);
    }
    return kept;
}

}  // namespace metrix
