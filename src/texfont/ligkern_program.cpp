// The lig/kern program: the LIGTABLE's instructions in their order, behind a prefix of
// boundary mark and indirect starts, with the left boundary's pointer at the end.
#include "texfont/ligkern_program.h"

#include <algorithm>
#include <unordered_map>

#include "texfont/errors.h"

namespace metrix {
namespace {

constexpr int stop_flag = 128;
constexpr int kern_flag = 128;
// An indirect start: above the stop flag, and not 255, which at instruction 0 would mark the
// right boundary character.
constexpr int restart_skip = 129;
constexpr int boundary_skip = 255;
// Kern indexes go into op_byte - 128 and the remainder; counts of a TFM file are 15 bits.
constexpr size_t max_kerns = 128 * 256;
constexpr size_t max_instructions = 32767;

uint32_t instruction(int skip, int next, int op, int remainder) {
    return uint32_t(skip) << 24 | uint32_t(next) << 16 | uint32_t(op) << 8 | uint32_t(remainder);
}

// The instructions of the LIGTABLE itself, numbered from 0, with the labels' positions.
struct plain_program {
    std::vector<uint32_t> steps;
    std::array<int, 256> label;  // -1: none
    int boundary_label = -1;
    std::vector<int32_t> kerns;
};

class kern_table {
  public:
    explicit kern_table(std::vector<int32_t> &kerns) : kerns_(kerns) {}
    int index_of(int32_t amount) {
        auto [at, added] = index_.try_emplace(amount, int(kerns_.size()));
        if (added) {
            kerns_.push_back(amount);
            if (kerns_.size() > max_kerns) {
                format_error("! too many different kerns for the virtual font's tfm file");
            }
        }
        return at->second;
    }

  private:
    std::vector<int32_t> &kerns_;
    std::unordered_map<int32_t, int> index_;
};

plain_program plain_steps(const std::vector<ligtable_item> &items) {
    plain_program p;
    p.label.fill(-1);
    kern_table kerns(p.kerns);
    std::vector<int> pending;  // labels waiting for their first instruction; 256: boundary
    size_t since_stop = 0;
    for (const ligtable_item &item : items) {
        switch (item.kind) {
            case ligtable_item::label:
            case ligtable_item::boundary_label:
                pending.push_back(item.kind == ligtable_item::label ? item.code : 256);
                continue;
            case ligtable_item::stop:
                if (p.steps.size() > since_stop) {
                    p.steps.back() |= instruction(stop_flag, 0, 0, 0);
                }
                since_stop = p.steps.size();
                pending.clear();  // a label with no instruction labels nothing
                continue;
            case ligtable_item::lig:
                p.steps.push_back(instruction(item.skip, item.code, item.op, item.target));
                break;
            case ligtable_item::krn: {
                int k = kerns.index_of(item.kern);
                p.steps.push_back(instruction(item.skip, item.code, kern_flag + k / 256, k % 256));
                break;
            }
        }
        // A character labelled twice keeps its first program.
        for (int code : pending) {
            int &at = code == 256 ? p.boundary_label : p.label[size_t(code)];
            at = at < 0 ? int(p.steps.size() - 1) : at;
        }
        pending.clear();
    }
    if (p.steps.size() > since_stop) {
        p.steps.back() |= instruction(stop_flag, 0, 0, 0);
    }
    return p;
}

// How many indirect starts the prefix needs: one per distinct start that lies beyond
// instruction 255 once `fixed` marks and the indirect starts themselves come before it.
int indirect_count(const std::vector<int> &starts, int fixed) {
    int count = 0;
    for (;;) {
        int beyond = int(std::count_if(starts.begin(), starts.end(),
                                       [&](int s) { return s + fixed + count > 255; }));
        if (beyond == count) {
            return count;
        }
        count = beyond;
    }
}

}  // namespace

ligkern_program build_ligkern_program(const std::vector<ligtable_item> &items, int boundary_char) {
    plain_program p = plain_steps(items);
    ligkern_program result;
    result.start.fill(-1);
    result.kerns = std::move(p.kerns);
    std::vector<int> starts;
    for (int s : p.label) {
        if (s >= 0 && std::find(starts.begin(), starts.end(), s) == starts.end()) {
            starts.push_back(s);
        }
    }
    std::sort(starts.begin(), starts.end());
    const int fixed = boundary_char >= 0 ? 1 : 0;
    const int indirect = indirect_count(starts, fixed);
    const int offset = fixed + indirect;
    if (offset > 256) {
        format_error("! too many lig/kern programs for the virtual font's tfm file");
    }
    std::vector<uint32_t> &out = result.instructions;
    if (fixed != 0) {
        out.push_back(instruction(boundary_skip, boundary_char, 0, 0));
    }
    // The starts beyond 255 are the last `indirect` of the sorted starts.
    std::unordered_map<int, int> restart_at;
    for (size_t i = starts.size() - size_t(indirect); i < starts.size(); ++i) {
        int target = starts[i] + offset;
        restart_at[starts[i]] = int(out.size());
        out.push_back(instruction(restart_skip, 0, target / 256, target % 256));
    }
    out.insert(out.end(), p.steps.begin(), p.steps.end());
    for (size_t c = 0; c < 256; ++c) {
        int s = p.label[c];
        if (s >= 0) {
            auto indirect_start = restart_at.find(s);
            result.start[c] =
                indirect_start != restart_at.end() ? indirect_start->second : s + offset;
        }
    }
    if (p.boundary_label >= 0) {
        int target = p.boundary_label + offset;
        out.push_back(instruction(boundary_skip, 0, target / 256, target % 256));
    } else if (out.size() == 1 && fixed != 0) {
        // The boundary mark alone would also be the last instruction, which then would
        // announce a left boundary program. An indirect start that nothing reaches follows: TeX
        // checks only that it points into the array (a stopped step would have to name
        // characters of the font).
        out.push_back(instruction(restart_skip, 0, 0, 0));
    }
    if (out.size() > max_instructions) {
        format_error("! lig/kern program too long for the virtual font's tfm file");
    }
    return result;
}

}  // namespace metrix
