// The building blocks of a CFF table: INDEX structures and DICT data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace metrix {

using cff_bytes = std::span<const uint8_t>;

/// An INDEX at `at` of `table`: its objects, and where the next structure begins. Empty with
/// `error` set when any offset lies outside the table or runs backwards.
struct cff_index {
    std::vector<cff_bytes> objects;
    size_t end = 0;
    std::string error;
};
cff_index read_cff_index(cff_bytes table, size_t at, const char *what);

/// A DICT's operator: one byte, or 1200 + the second byte of an escaped one.
using cff_operator = int;
inline constexpr cff_operator cff_escaped(int second) {
    return 1200 + second;
}

/// A DICT as operator -> operands (the last entry of an operator wins).
struct cff_dict {
    std::map<cff_operator, std::vector<double>> entries;
    std::string error;

    bool has(cff_operator op) const { return entries.count(op) != 0; }
    /// The first operand of `op`, or `otherwise`.
    double number(cff_operator op, double otherwise) const;
    std::optional<double> optional_number(cff_operator op) const;
    /// The operands of `op` as absolute values (a delta array is stored as differences).
    std::vector<double> delta_array(cff_operator op) const;
};
cff_dict read_cff_dict(cff_bytes data, const char *what);

}  // namespace metrix
