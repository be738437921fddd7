// The persistent index of an ls-R: the table a load of the ls-R would build (names to
// directories, in the order of the file), in a file that is mapped read-only and probed where
// it lies. It names the ls-R it was made from and that file's stamp, and is used only while
// both still hold; every offset in it is checked before use, so a damaged index is refused,
// never trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"

namespace trove::db_index {

/// What tells that an ls-R is still the one an index was made from: its file stamp and a
/// hash of its first and last 4 KiB (a rewrite within one tick of the clock, of the same size,
/// still changes them).
struct ls_r_stamp {
    platform::file_stamp file;
    uint64_t content_hash = 0;
    bool operator==(const ls_r_stamp &) const = default;
};

ls_r_stamp stamp_of(const platform::mapped_file &ls_r);
/// The stamp as text, for the shared block's records, and back.
std::string stamp_text(const ls_r_stamp &stamp);
std::optional<ls_r_stamp> parse_stamp(std::string_view text);

/// An index's bytes as built in memory: empty when the ls-R has no usable entry.
std::vector<uint8_t> build(const platform::mapped_file &ls_r, const std::string &ls_r_name);

/// Whether the bytes are an index of this byte order and version, whole, made from the ls-R
/// of that name and stamp. The tables inside are checked as they are probed.
bool matches(const uint8_t *data, uint64_t size, const std::string &ls_r_name,
             const ls_r_stamp &stamp);

/// Appends the directories that the index holds for `name`, in file order; false when an
/// offset met on the way lies outside its region (the index is damaged).
bool probe(const uint8_t *data, uint64_t size, std::string_view name,
           std::vector<std::string> &directories);

/// The number of entries an index holds (it matched).
uint32_t entry_count(const uint8_t *data);

/// Where the index of an ls-R lies beside it: "ls-R.index".
std::string beside_name(const std::string &ls_r_name);
/// Its name in the user's cache folder, derived from the ls-R's path; none without a cache.
std::optional<std::string> cache_name(const std::string &ls_r_name);

/// Writes the index atomically (a temporary beside the target, renamed over it): readers see
/// the old file or the new one whole. False when it cannot be written there.
bool write(const std::string &target, const std::vector<uint8_t> &bytes, bool user_only);

/// Writes the index of the ls-R beside it (trove mkdb); false when the ls-R has no usable
/// entry or the index cannot be written there.
bool write_beside(const std::string &ls_r_name);

}  // namespace trove::db_index
