// The dimension tables of TFM files: merged to the sizes TeX allows, and the header's strings.
#include "texfont/tfm_dims.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace metrix {
namespace {

constexpr int64_t kEnd = std::numeric_limits<int32_t>::max();

// The smallest tolerance, found by doubling and then by stepping through the gaps, under
// which the greedy grouping fits `limit` entries.
int64_t merge_tolerance(const std::vector<int64_t> &sorted, int limit) {
    int64_t delta = min_cover(sorted, 0).next_delta;
    while (min_cover(sorted, 2 * delta).count > limit) {
        delta *= 2;
    }
    for (cover_result c = min_cover(sorted, delta); c.count > limit; c = min_cover(sorted, delta)) {
        delta = c.next_delta;
    }
    return delta;
}

// The greedy grouping once more, merging no more entries than needed so that exactly the
// limit remains; each group stands at the middle of its first and last value.
std::vector<int64_t> merge_groups(const std::vector<int64_t> &sorted,
                                  const std::vector<size_t> &order, int64_t delta, size_t to_merge,
                                  std::vector<int> &moved) {
    std::vector<int64_t> result{0};
    size_t merged = 0, i = 0;
    while (i < sorted.size()) {
        int64_t start = sorted[i];
        int group = int(result.size());
        moved[order[i]] = group;
        while (++i < sorted.size() && sorted[i] <= start + delta) {
            moved[order[i]] = group;
            if (++merged == to_merge) {
                delta = 0;
            }
        }
        result.push_back((start + sorted[i - 1]) / 2);
    }
    return result;
}

}  // namespace

void pack_bcpl(std::vector<uint32_t> &words, size_t first, size_t count, std::string_view text,
               size_t max) {
    size_t n = std::min({text.size(), max, count * 4 - 1});
    std::vector<unsigned char> bytes(count * 4, 0);
    bytes[0] = (unsigned char)n;
    std::copy_n(text.begin(), n, bytes.begin() + 1);
    for (size_t w = 0; w < count; ++w) {
        const unsigned char *b = &bytes[w * 4];
        words[first + w] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
}

cover_result min_cover(const std::vector<int64_t> &sorted, int64_t delta) {
    cover_result r{1, kEnd};
    size_t i = 0;
    while (i < sorted.size()) {
        ++r.count;
        int64_t start = sorted[i];
        while (++i < sorted.size() && sorted[i] <= start + delta) {
        }
        int64_t next_start = i < sorted.size() ? sorted[i] : kEnd;
        r.next_delta = std::min(r.next_delta, next_start - start);
    }
    return r;
}

std::vector<int> remap_dims(std::vector<int64_t> &table, int limit) {
    size_t n = table.size();
    std::vector<int> moved(n);
    std::iota(moved.begin(), moved.end(), 0);
    if (n <= size_t(limit)) {
        return moved;
    }
    std::vector<size_t> order(n - 1);
    std::iota(order.begin(), order.end(), size_t(1));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return table[a] < table[b]; });
    std::vector<int64_t> sorted;
    for (size_t i : order) {
        sorted.push_back(table[i]);
    }
    int64_t delta = merge_tolerance(sorted, limit);
    table = merge_groups(sorted, order, delta, n - size_t(limit), moved);
    return moved;
}

}  // namespace metrix
