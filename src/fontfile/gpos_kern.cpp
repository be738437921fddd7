// Pair kerning of feature kern. The pairs are gathered first glyph by first glyph: for each,
// the subtables that cover it are visited lookup by lookup, so that the first subtable that
// applies to a pair within a lookup is known without a table of every pair.
#include "fontfile/gpos_kern.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <tuple>

#include "fontfile/layout_common.h"
#include "fontfile/table_reader.h"

namespace metrix {

namespace {

constexpr uint16_t pair_type = 2;
constexpr uint16_t extension_type = 9;
constexpr uint16_t x_advance = 0x0004;

// One pair adjustment subtable, read once.
struct pair_subtable {
    uint16_t format = 0;
    size_t at = 0;
    size_t record_size = 0;  // a pair value record (format 1) or a class 2 record (format 2)
    size_t advance_at = 0;   // where the first glyph's XAdvance lies in a record, if it has one
    bool has_advance = false;
    // Format 2: the second glyphs that take part, by class.
    std::vector<std::vector<uint16_t>> class2_glyphs;
    uint16_t class2_count = 0;
    size_t records = 0;
};

// A first glyph that a subtable covers: the lookup's rank, the subtable, and the coverage index
// (format 1) or the glyph's class (format 2).
struct covered {
    uint16_t glyph;
    uint32_t lookup;
    uint32_t subtable;
    uint16_t index;
};

// The glyphs that take part: below the glyph count, and those chosen when there is a choice.
class participants {
  public:
    participants(size_t glyph_count, const std::vector<bool> *chosen)
        : count_(glyph_count), chosen_(chosen) {}
    size_t count() const { return count_; }
    bool take_part(size_t glyph) const {
        return glyph < count_ &&
               (chosen_ == nullptr || (glyph < chosen_->size() && (*chosen_)[glyph]));
    }

  private:
    size_t count_;
    const std::vector<bool> *chosen_;
};

size_t value_size(uint16_t format) {
    return 2 * static_cast<size_t>(std::popcount(static_cast<unsigned>(format & 0xFF)));
}

bool read_header(table_reader &table, size_t at, pair_subtable &s) {
    s.format = table.u16(at);
    s.at = at;
    uint16_t format1 = table.u16(at + 4), format2 = table.u16(at + 6);
    s.has_advance = (format1 & x_advance) != 0;
    s.advance_at = value_size(format1 & (x_advance - 1));
    if (s.format == 1) {
        s.record_size = 2 + value_size(format1) + value_size(format2);
        s.advance_at += 2;
    } else if (s.format == 2) {
        s.record_size = value_size(format1) + value_size(format2);
    } else {
        table.fail("an unknown pair adjustment format");
    }
    return table.ok();
}

// The class tables of a format 2 subtable, the first glyphs' classes into `class1`; the number
// of first-glyph records it can index.
uint32_t read_classes(table_reader &table, pair_subtable &s, const participants &glyphs,
                      std::vector<uint16_t> &class1) {
    const size_t glyph_count = glyphs.count();
    uint16_t class1_count = table.u16(s.at + 12);
    s.class2_count = table.u16(s.at + 14);
    s.records = s.at + 16;
    if (!table.holds(s.records, uint64_t{class1_count} * s.class2_count, s.record_size,
                     "class records")) {
        return 0;
    }
    std::optional<size_t> def1 = offset16(table, s.at, s.at + 8);
    std::optional<size_t> def2 = offset16(table, s.at, s.at + 10);
    class1 = def1 ? glyph_classes(table, *def1, glyph_count, class1_count)
                  : std::vector<uint16_t>(glyph_count, 0);
    std::vector<uint16_t> class2 = def2 ? glyph_classes(table, *def2, glyph_count, s.class2_count)
                                        : std::vector<uint16_t>(glyph_count, 0);
    if (s.class2_count == 0 || class1_count == 0) {
        // No record for class 0: a font whose glyphs all have some class could still be sound,
        // but a class subtable without records cannot apply to anything.
        table.fail("a class subtable without records");
        return 0;
    }
    // Every glyph of a class with every glyph of another: only the glyphs that take part count,
    // or the pairs would grow with the square of the font's glyphs.
    s.class2_glyphs.assign(s.class2_count, {});
    for (size_t g = 0; g < glyph_count; ++g) {
        if (glyphs.take_part(g))
            s.class2_glyphs[class2[g]].push_back(static_cast<uint16_t>(g));
    }
    return 0xFFFF + 1;
}

// Reads subtable `at` of lookup `lookup` and records the first glyphs it covers.
void add_subtable(table_reader &table, size_t at, uint32_t lookup, const participants &glyphs,
                  std::vector<pair_subtable> &subtables, std::vector<covered> &firsts) {
    pair_subtable s;
    if (!read_header(table, at, s))
        return;
    std::optional<size_t> coverage = offset16(table, at, at + 2);
    uint32_t limit = 0;
    std::vector<uint16_t> class1;
    if (s.format == 1) {
        limit = table.u16(at + 8);
        table.holds(at + 10, limit, 2, "pair set offsets");
    } else {
        limit = read_classes(table, s, glyphs, class1);
    }
    if (!coverage || !table.ok())
        return;
    auto index = static_cast<uint32_t>(subtables.size());
    for (auto [glyph, i] : coverage_glyphs(table, *coverage, limit, glyphs.count())) {
        if (glyphs.take_part(glyph))
            firsts.push_back({glyph, lookup, index, s.format == 1 ? i : class1[glyph]});
    }
    subtables.push_back(std::move(s));
}

// The sums of one first glyph's pairs, with the pairs decided in the current lookup.
class pair_sums {
  public:
    explicit pair_sums(size_t glyph_count)
        : sum_(glyph_count), sum_mark_(glyph_count, 0), decided_(glyph_count, 0) {}

    void next_first() {
        ++first_;
        touched_.clear();
    }
    void next_lookup() { ++lookup_; }
    bool decided(uint16_t second) const { return decided_[second] == lookup_; }
    void decide(uint16_t second, int32_t value) {
        decided_[second] = lookup_;
        if (sum_mark_[second] != first_) {
            sum_mark_[second] = first_;
            sum_[second] = 0;
            touched_.push_back(second);
        }
        sum_[second] += value;
    }
    void append(uint16_t first, std::vector<glyph_kern> &out) {
        std::sort(touched_.begin(), touched_.end());
        for (uint16_t second : touched_) {
            if (sum_[second] != 0)
                out.push_back({first, second, sum_[second]});
        }
    }

  private:
    std::vector<int32_t> sum_;
    std::vector<uint32_t> sum_mark_, decided_;
    std::vector<uint16_t> touched_;
    uint32_t first_ = 0, lookup_ = 0;
};

void apply_pairs(table_reader &table, const pair_subtable &s, uint16_t index, pair_sums &sums,
                 const participants &glyphs) {
    std::optional<size_t> set = offset16(table, s.at, s.at + 10 + 2 * size_t{index});
    if (!set)
        return;
    uint16_t count = table.u16(*set);
    if (!table.holds(*set + 2, count, s.record_size, "pair value records"))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        size_t record = *set + 2 + i * s.record_size;
        uint16_t second = table.u16(record);
        if (!glyphs.take_part(second) || sums.decided(second))
            continue;
        sums.decide(second, s.has_advance ? table.s16(record + s.advance_at) : 0);
    }
}

void apply_classes(table_reader &table, const pair_subtable &s, uint16_t class1, pair_sums &sums) {
    size_t row = s.records + size_t{class1} * s.class2_count * s.record_size;
    for (uint16_t c = 0; c < s.class2_count; ++c) {
        int32_t value = s.has_advance ? table.s16(row + c * s.record_size + s.advance_at) : 0;
        if (value == 0)
            continue;  // deciding for 0 adds nothing, and no later subtable of the lookup counts
        for (uint16_t second : s.class2_glyphs[c]) {
            if (!sums.decided(second))
                sums.decide(second, value);
        }
    }
}

std::vector<glyph_kern> gather(table_reader &table, const std::vector<pair_subtable> &subtables,
                               std::vector<covered> &firsts, const participants &glyphs) {
    std::sort(firsts.begin(), firsts.end(), [](const covered &a, const covered &b) {
        return std::tie(a.glyph, a.lookup, a.subtable) < std::tie(b.glyph, b.lookup, b.subtable);
    });
    std::vector<glyph_kern> out;
    pair_sums sums(glyphs.count());
    for (size_t i = 0; i < firsts.size() && table.ok();) {
        uint16_t first = firsts[i].glyph;
        sums.next_first();
        while (i < firsts.size() && firsts[i].glyph == first) {
            uint32_t lookup = firsts[i].lookup;
            sums.next_lookup();
            bool all_decided = false;
            for (; i < firsts.size() && firsts[i].glyph == first && firsts[i].lookup == lookup;
                 ++i) {
                const pair_subtable &s = subtables[firsts[i].subtable];
                if (all_decided)
                    continue;
                if (s.format == 1) {
                    apply_pairs(table, s, firsts[i].index, sums, glyphs);
                } else {
                    apply_classes(table, s, firsts[i].index, sums);
                    all_decided = true;
                }
            }
        }
        sums.append(first, out);
    }
    return out;
}

}  // namespace

gpos_kerns read_gpos_kern(std::span<const uint8_t> gpos, size_t glyph_count, std::string &failure,
                          const language_choice &language, const std::vector<bool> *chosen) {
    table_reader table(gpos);
    const participants glyphs(glyph_count, chosen);
    gpos_kerns result;
    std::optional<std::vector<uint16_t>> lookups = feature_lookups(table, "kern", language);
    std::vector<pair_subtable> subtables;
    std::vector<covered> firsts;
    uint32_t rank = 0;
    for (uint16_t lookup : lookups.value_or(std::vector<uint16_t>{})) {
        for (size_t at : lookup_subtables(table, lookup, pair_type, extension_type))
            add_subtable(table, at, rank, glyphs, subtables, firsts);
        ++rank;
    }
    if (table.ok())
        result.pairs = gather(table, subtables, firsts, glyphs);
    failure = table.failure();
    if (!table.ok())
        return {};
    result.has_feature = lookups.has_value();
    return result;
}

}  // namespace metrix
