// Checked big-endian reads from one table of a font file.
#include "fontfile/table_reader.h"

namespace metrix {

void table_reader::fail(const std::string &reason) {
    if (failure_.empty())
        failure_ = reason;
}

bool table_reader::holds(size_t at, uint64_t count, uint64_t record_size, const char *what) {
    // Counts come from 16- and 32-bit fields and record sizes are small: no product overflows.
    if (at <= bytes_.size() && count * record_size <= bytes_.size() - at)
        return true;
    fail(std::string(what) + " beyond the end of the table");
    return false;
}

bool table_reader::tag_is(size_t at, std::string_view tag) {
    if (!in(at, 4) || tag.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (bytes_[at + i] != static_cast<uint8_t>(tag[i]))
            return false;
    }
    return true;
}

std::string table_reader::tag(size_t at) {
    if (!in(at, 4))
        return "";
    return std::string(reinterpret_cast<const char *>(bytes_.data() + at), 4);
}

}  // namespace metrix
