// The legacy kern table.
#include "fontfile/kern_table.h"

#include <algorithm>
#include <map>

#include "fontfile/table_reader.h"

namespace metrix {

namespace {

// A subtable's place and what its coverage says about it.
struct kern_subtable {
    size_t body = 0;    // where the format's data begin
    size_t next = 0;    // where the next subtable begins
    bool used = false;  // horizontal kerning of format 0, not minimum, not cross-stream
    bool override = false;
};

constexpr size_t pair_size = 6;

// A format 0 body: the pairs and the end of its data (its stated length may have wrapped
// around 16 bits in a large table, so the number of pairs decides).
size_t pairs_end(table_reader &table, size_t body) {
    return body + 8 + table.u16(body) * pair_size;
}

kern_subtable microsoft_subtable(table_reader &table, size_t at) {
    kern_subtable s;
    uint16_t coverage = table.u16(at + 4);
    s.body = at + 6;
    bool format0 = coverage >> 8 == 0;
    s.used = format0 && (coverage & 0x07) == 0x01;
    s.override = (coverage & 0x08) != 0;
    s.next = format0 ? pairs_end(table, s.body) : at + table.u16(at + 2);
    return s;
}

kern_subtable apple_subtable(table_reader &table, size_t at) {
    kern_subtable s;
    uint16_t coverage = table.u16(at + 4);
    s.body = at + 8;
    s.used = (coverage & 0xFF) == 0 && (coverage & 0xE000) == 0;
    s.next = at + table.u32(at);
    return s;
}

void read_pairs(table_reader &table, const kern_subtable &s, size_t glyph_count,
                std::map<uint32_t, int32_t> &sums) {
    uint16_t count = table.u16(s.body);
    if (!table.holds(s.body + 8, count, pair_size, "kern pairs"))
        return;
    std::map<uint32_t, int32_t> mine;  // a pair given twice counts once, as a lookup finds one
    for (uint16_t i = 0; i < count; ++i) {
        size_t pair = s.body + 8 + i * pair_size;
        uint16_t left = table.u16(pair), right = table.u16(pair + 2);
        if (left < glyph_count && right < glyph_count)
            mine.emplace(uint32_t{left} << 16 | right, table.s16(pair + 4));
    }
    if (s.override)
        sums.clear();
    for (auto [key, value] : mine)
        sums[key] += value;
}

}  // namespace

std::vector<glyph_kern> read_kern_table(std::span<const uint8_t> kern, size_t glyph_count,
                                        std::string &failure) {
    table_reader table(kern);
    bool apple = table.u16(0) == 1 && table.u16(2) == 0;
    if (!apple && table.u16(0) != 0)
        table.fail("unknown table version");
    uint32_t count = apple ? table.u32(4) : table.u16(2);
    size_t at = apple ? 8 : 4;
    std::map<uint32_t, int32_t> sums;
    for (uint32_t i = 0; i < count && table.ok(); ++i) {
        kern_subtable s = apple ? apple_subtable(table, at) : microsoft_subtable(table, at);
        if (s.next <= at) {
            table.fail("a subtable without length");
            break;
        }
        if (s.used)
            read_pairs(table, s, glyph_count, sums);
        at = s.next;
    }
    failure = table.failure();
    std::vector<glyph_kern> pairs;
    if (!table.ok())
        return pairs;
    for (auto [key, value] : sums) {
        if (value != 0)
            pairs.push_back({static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key), value});
    }
    return pairs;
}

}  // namespace metrix
