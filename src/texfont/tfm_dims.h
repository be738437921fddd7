// The dimension tables of TFM files: merged to the sizes TeX allows, and the header's strings.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace metrix {

/// `text` as a length-prefixed string of at most `max` characters, in `words` big-endian
/// words starting at words[first].
void pack_bcpl(std::vector<uint32_t> &words, size_t first, size_t count, std::string_view text,
               size_t max);

/// The greedy grouping of ascending values under a tolerance.
struct cover_result {
    int count = 0;           ///< 1 (the zero entry) + the number of groups
    int64_t next_delta = 0;  ///< smallest distance between the starts of neighbouring groups
};
/// `sorted` holds the table's entries 1.. in ascending order, without the zero entry and
/// without an end marker: the end counts as a start infinitely far away.
cover_result min_cover(const std::vector<int64_t> &sorted, int64_t delta);

/// Merges close values of `table` (entry 0 is the zero entry and stays) until exactly `limit`
/// entries remain; returns the new index of each old entry. A table of at most `limit`
/// entries is left alone and mapped to itself.
std::vector<int> remap_dims(std::vector<int64_t> &table, int limit);

}  // namespace metrix
