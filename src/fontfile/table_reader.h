// Checked big-endian reads from one table of a font file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace metrix {

/// A font table's bytes. Every read is checked against the table's end: a read beyond it
/// gives 0 and marks the table damaged, keeping the first fault as the reason, so that a
/// reader may go on reading and test ok() where a damaged value would lead it astray.
class table_reader {
  public:
    explicit table_reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t size() const { return bytes_.size(); }
    bool ok() const { return failure_.empty(); }
    /// Why the table is damaged; empty while it is not.
    const std::string &failure() const { return failure_; }
    /// Marks the table damaged (the first reason stays).
    void fail(const std::string &reason);

    /// True when `count` records of `record_size` bytes lie from `at` on inside the table;
    /// otherwise marks the table damaged: "<what> beyond the end of the table".
    bool holds(size_t at, uint64_t count, uint64_t record_size, const char *what);

    uint8_t u8(size_t at) { return in(at, 1) ? bytes_[at] : 0; }
    uint16_t u16(size_t at) {
        return in(at, 2) ? static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1]) : 0;
    }
    int16_t s16(size_t at) { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) { return static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2); }
    /// Whether the four bytes at `at` are `tag` (four bytes).
    bool tag_is(size_t at, std::string_view tag);
    /// The four bytes at `at` as text; empty beyond the table.
    std::string tag(size_t at);

  private:
    bool in(size_t at, size_t length) {
        if (at <= bytes_.size() && length <= bytes_.size() - at)
            return true;
        fail("data beyond the end of the table");
        return false;
    }

    std::span<const uint8_t> bytes_;
    std::string failure_;
};

}  // namespace metrix
