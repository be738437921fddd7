// CFF INDEX structures and DICT data, every offset checked against the table.
#include "fontfile/cff_dict.h"

#include <charconv>

namespace metrix {

namespace {

// Big-endian, so the bytes 01 02 give 258. There is no bounds check here: the caller makes sure
// that `size` bytes, at most 4, lie in the table from `at` on.
uint32_t read_offset(cff_bytes table, size_t at, unsigned size) {
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = value << 8 | table[at + i];
    return value;
}

// The failed index has no objects and an `end` of 0, so `end` tells where to go on only while
// `error` is empty.
cff_index index_error(const char *what, const char *fault) {
    cff_index index;
    index.error = std::string(what) + " INDEX " + fault;
    return index;
}

// A real number: nibbles of digits, point, exponent and sign, up to the nibble 0xf.
bool read_real(cff_bytes data, size_t &at, double &value) {
    std::string text;
    for (;;) {
        // Checked before each byte, so data without a closing nibble ends the loop, and the text
        // stays short however long the data is.
        if (at >= data.size() || text.size() > 64)
            return false;
        uint8_t byte = data[at++];
        for (int nibble : {byte >> 4, byte & 15}) {
            // The bytes 1a 5f spell "1.5" and stop. The whole text must parse, so an empty number
            // or one with two points fails. A low nibble after a high 0xf is ignored.
            if (nibble == 15) {
                auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
                return fault == std::errc() && end == text.data() + text.size();
            }
            static const char *const pieces[] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                 "8", "9", ".", "E", "E-", "",  "-"};
            // Nibble 13 has no meaning; its empty piece only keeps "-" at index 14.
            if (nibble == 13)
                return false;
            text += pieces[nibble];
        }
    }
}

// One operand starting with `b0` (already taken); false when it runs past the data.
bool read_operand(cff_bytes data, size_t &at, uint8_t b0, double &value) {
    auto need = [&](size_t n) { return at + n <= data.size(); };
    if (b0 >= 32 && b0 <= 246) {
        value = b0 - 139;
    } else if (b0 >= 247 && b0 <= 254) {
        if (!need(1))
            return false;
        // Continues where the one-byte form stops at 107 and -107: 247 then 0 gives 108, 250 then
        // 255 gives 1131, and 251 then 0 gives -108.
        int magnitude = (b0 - (b0 <= 250 ? 247 : 251)) * 256 + data[at++] + 108;
        value = b0 <= 250 ? magnitude : -magnitude;
    } else if (b0 == 28) {
        if (!need(2))
            return false;
        // The cast restores the sign: ff fe is -2, not 65534.
        value = static_cast<int16_t>(data[at] << 8 | data[at + 1]);
        at += 2;
    } else if (b0 == 29) {
        if (!need(4))
            return false;
        value = static_cast<int32_t>(read_offset(data, at, 4));
        at += 4;
    } else {
        return read_real(data, at, value);
    }
    return true;
}

}  // namespace

cff_index read_cff_index(cff_bytes table, size_t at, const char *what) {
    // Subtracting only after the first test keeps a huge `at` from wrapping round.
    if (at > table.size() || table.size() - at < 2)
        return index_error(what, "beyond the end of the table");
    size_t count = table[at] << 8 | table[at + 1];
    cff_index index;
    // An empty INDEX is its count alone, with no offset size or offsets, so the next structure
    // begins two bytes on.
    if (count == 0) {
        index.end = at + 2;
        return index;
    }
    if (table.size() - at < 3)
        return index_error(what, "beyond the end of the table");
    unsigned size = table[at + 2];
    if (size < 1 || size > 4)
        return index_error(what, "has an offset size other than 1 to 4");
    size_t offsets = at + 3;
    // There is one offset more than objects, the last marking the end of the data.
    if ((table.size() - offsets) / size < count + 1)
        return index_error(what, "beyond the end of the table");
    // With the INDEX at 0, two objects and one-byte offsets, the offsets fill bytes 3 to 5, `base`
    // is 5 and offset 1 is byte 6.
    size_t base = offsets + (count + 1) * size - 1;  // offsets count from 1
    uint32_t previous = read_offset(table, offsets, size);
    if (previous != 1)
        return index_error(what, "does not begin at offset 1");
    index.objects.reserve(count);
    for (size_t i = 1; i <= count; ++i) {
        uint32_t next = read_offset(table, offsets + i * size, size);
        // Equal offsets are allowed and give an empty object. The offsets never fall and stay
        // within the table, so the subspan below is always in range.
        if (next < previous || next > table.size() - base)
            return index_error(what, "has an object out of order or beyond the end of the table");
        index.objects.push_back(table.subspan(base + previous, next - previous));
        previous = next;
    }
    index.end = base + previous;
    return index;
}

// Operands come before their operator, so they gather until a byte of 0 to 21 files them under it.
// After an error the entries read so far remain.
cff_dict read_cff_dict(cff_bytes data, const char *what) {
    cff_dict dict;
    std::vector<double> operands;
    size_t at = 0;
    while (at < data.size()) {
        uint8_t b0 = data[at++];
        if (b0 <= 21) {
            cff_operator op = b0;
            if (b0 == 12) {
                if (at >= data.size()) {
                    dict.error = std::string(what) + " DICT ends inside an entry";
                    return dict;
                }
                op = cff_escaped(data[at++]);
            }
            dict.entries[op] = std::move(operands);
            // A moved-from vector has no promised contents, so it is emptied before the next
            // entry.
            operands.clear();
            continue;
        }
        double value = 0;
        if (b0 == 31 || b0 == 255 || !read_operand(data, at, b0, value) || operands.size() >= 48) {
            dict.error = std::string(what) + " DICT damaged";
            return dict;
        }
        operands.push_back(value);
    }
    if (!operands.empty())
        dict.error = std::string(what) + " DICT ends inside an entry";
    return dict;
}

double cff_dict::number(cff_operator op, double otherwise) const {
    return optional_number(op).value_or(otherwise);
}

std::optional<double> cff_dict::optional_number(cff_operator op) const {
    auto entry = entries.find(op);
    if (entry == entries.end() || entry->second.empty())
        return std::nullopt;
    return entry->second.front();
}

std::vector<double> cff_dict::delta_array(cff_operator op) const {
    std::vector<double> values;
    auto entry = entries.find(op);
    if (entry == entries.end())
        return values;
    double sum = 0;
    // The operands 10, 5, 20 become 10, 15, 35.
    for (double delta : entry->second)
        values.push_back(sum += delta);
    return values;
}

}  // namespace metrix
