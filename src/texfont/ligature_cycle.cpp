// The ligatures as TeX applies them: each step turns a pair of characters into the next pair,
// or ends, or moves on to a character not read yet. Only the steps that give a pair of known
// characters can repeat without end, so the pairs and those steps form a graph in which every
// pair has at most one successor, and a cycle of it is a ligature loop.
#include "texfont/ligature_cycle.h"

#include <algorithm>
#include <array>

namespace metrix {

namespace {

// Pairs are numbered left * 256 + right; the left boundary is left 256.
constexpr int boundary_row = 256;
constexpr int pair_count = 257 * 256;
constexpr int no_pair = -1;

// The LIGTABLE's instructions as the TFM file holds them: each with its stop mark, and where
// each character's program begins (-1 without one; the left boundary's at row 256).
struct flat_table {
    std::vector<const ligtable_item *> steps;
    std::vector<bool> stops;
    std::array<int, 257> start;
};

flat_table flatten(const std::vector<ligtable_item> &items) {
    flat_table t;
    t.start.fill(-1);
    std::vector<int> pending;
    size_t since_stop = 0;
    for (const ligtable_item &item : items) {
        if (item.kind == ligtable_item::label || item.kind == ligtable_item::boundary_label) {
            pending.push_back(item.kind == ligtable_item::label ? item.code : boundary_row);
            continue;
        }
        if (item.kind == ligtable_item::stop) {
            if (t.steps.size() > since_stop)
                t.stops.back() = true;
            since_stop = t.steps.size();
            pending.clear();  // a label with no instruction labels nothing
            continue;
        }
        t.steps.push_back(&item);
        t.stops.push_back(false);
        // A character labelled twice keeps its first program.
        for (int row : pending) {
            if (row >= 0 && row <= boundary_row && t.start[size_t(row)] < 0)
                t.start[size_t(row)] = int(t.steps.size() - 1);
        }
        pending.clear();
    }
    if (t.steps.size() > since_stop)
        t.stops.back() = true;
    return t;
}

// The pair that the ligature `lig` applied to (left, right) leaves, when both of its
// characters are known; no_pair when the step reads on. The op_byte is 4a + 2b + c: the
// ligature goes between the left character (kept when b is set) and the right one (kept when
// c is set), and then a characters are passed over.
int next_pair(int left, int right, const ligtable_item &lig) {
    std::array<int, 3> row{};
    size_t length = 0;
    if ((lig.op & 2) != 0)
        row[length++] = left;
    row[length++] = lig.target;
    if ((lig.op & 1) != 0)
        row[length++] = right;
    const size_t passed = size_t(lig.op >> 2);
    if (passed + 1 >= length)
        return no_pair;  // the next pair holds a character not read yet
    return row[passed] * 256 + row[passed + 1];
}

// The successor of every pair; no_pair where the step ends or reads on. A program runs as TeX
// runs it: from its first instruction, each passing over its SKIP instructions, to the one
// marked to stop.
std::vector<int> successors(const std::vector<ligtable_item> &items) {
    std::vector<int> next(pair_count, no_pair);
    std::vector<bool> decided(pair_count, false);
    const flat_table table = flatten(items);
    for (int left = 0; left <= boundary_row; ++left) {
        if (table.start[size_t(left)] < 0)
            continue;
        for (size_t k = size_t(table.start[size_t(left)]); k < table.steps.size();) {
            const ligtable_item &item = *table.steps[k];
            if (item.code >= 0 && item.code <= 255) {
                const int pair = left * 256 + item.code;
                if (!decided[size_t(pair)]) {  // the first instruction for a successor decides
                    decided[size_t(pair)] = true;
                    if (item.kind == ligtable_item::lig && item.target >= 0 && item.target <= 255)
                        next[size_t(pair)] = next_pair(left, item.code, item);
                }
            }
            if (table.stops[k])
                break;
            k += size_t(std::max(item.skip, 0)) + 1;
        }
    }
    return next;
}

// The pair where the walk from `start` meets itself, or no_pair. `state`: 0 not seen, 1 on
// the walk from this start, 2 seen from an earlier start (its walks end).
int walk(const std::vector<int> &next, std::vector<char> &state, int start) {
    int pair = start;
    while (pair != no_pair && state[size_t(pair)] == 0) {
        state[size_t(pair)] = 1;
        pair = next[size_t(pair)];
    }
    const int met = pair != no_pair && state[size_t(pair)] == 1 ? pair : no_pair;
    for (pair = start; pair != no_pair && state[size_t(pair)] == 1; pair = next[size_t(pair)])
        state[size_t(pair)] = 2;
    return met;
}

}  // namespace

std::optional<ligature_pair> find_ligature_cycle(const std::vector<ligtable_item> &items) {
    std::vector<int> next = successors(items);
    std::vector<char> state(pair_count, 0);
    for (int pair = 0; pair < pair_count; ++pair) {
        if (next[size_t(pair)] == no_pair || state[size_t(pair)] != 0)
            continue;
        const int met = walk(next, state, pair);
        if (met != no_pair) {
            const int left = met / 256;
            return ligature_pair{left == boundary_row ? ligature_pair::left_boundary : left,
                                 met % 256};
        }
    }
    return std::nullopt;
}

std::optional<ligature_pair> find_ligature_cycle(const virtual_font &font) {
    return find_ligature_cycle(font.ligtable);
}

}  // namespace metrix
