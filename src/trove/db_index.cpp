// The index file: its layout, building it from an ls-R, checking and probing it.
//
// Layout, every number little-endian:
//   0  "TRVLSRIX"           8  version (u32)     12  byte-order mark 0x01020304 (u32)
//   16 ls-R device (u64)    24 ls-R inode (u64)  32  ls-R size (u64)   40 ls-R mtime ns (i64)
//   48 ls-R content hash (u64)
//   56 bucket count, a power of two (u32)        60  entry count (u32)
//   64 buckets offset: bucket count + 1 entry numbers, each bucket's first (u32)
//   68 entries offset: per entry the offsets of its name and of its directory (2 x u32)
//   72 strings offset (u32)   76 strings size (u32)   80 offset of the ls-R's name (u32)
//   84 0 (u32)                88 the file's whole size (u64)
// Entries of a bucket keep the order of the ls-R; strings end with a NUL.
#include "trove/db_index.h"

#include <cstdio>
#include <cstring>

#include "platform/output_file.h"
#include "platform/user_cache.h"
#include "trove/hash_block.h"
#include "trove/ls_r_parse.h"

namespace trove::db_index {

namespace {

constexpr char magic[8] = {'T', 'R', 'V', 'L', 'S', 'R', 'I', 'X'};
// Raise this whenever the layout, name_hash or the stamp's hashing changes: matches compares it,
// and an index written under the old rules would otherwise be probed in the wrong buckets.
constexpr uint32_t version = 1;
constexpr uint32_t byte_order_mark = 0x01020304;
// The last header field, the whole size, starts at 88 and takes 8 bytes, so the buckets follow at
// 96.
constexpr uint32_t header_size = 96;
// The limit for each end of the ls-R, so that checking a huge file costs no more than checking one
// of 8 KiB.
constexpr uint64_t hashed_bytes = 4096;

// Reading byte by byte works at any alignment and on any host byte order. The casts come before
// the shifts because a plain uint8_t would be promoted to a signed int, which the shift by 24
// could overflow.
uint32_t get32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t get64(const uint8_t *p) {
    return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32;
}

void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void put64(uint8_t *p, uint64_t v) {
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The parameter h lets a hash go on from an earlier state, as word_hash does for its leftover
// bytes. The default start also decides the file names made by cache_name, so changing it would
// orphan the indexes already cached.
uint64_t fnv1a(const uint8_t *p, uint64_t n, uint64_t h = 14695981039346656037ull) {
    for (uint64_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

/// The bucket hash: names compare without regard to the case of ASCII letters, as the
/// shared table's keys do.
uint32_t name_hash(std::string_view name) {
    // lay_out and probe must both use this hash, since the bucket it picks is fixed in the file.
    uint32_t h = 2166136261u;
    for (char c : name) {
        h = (h ^ hash_block::ascii_upper(c)) * 16777619u;
    }
    return h;
}

// The name is a view, not a copy, so the text behind it must live until lay_out has copied it. The
// directory is a position in collected::directories; the bucket stays 0 until lay_out computes it.
struct pending_entry {
    std::string_view name;
    uint32_t directory;
    uint32_t bucket;
};

struct collected {
    std::vector<pending_entry> entries;
    std::vector<std::string> directories;
};

collected collect(const platform::mapped_file &ls_r, const std::string &ls_r_name) {
    collected c;
    // Takes off the four characters of "ls-R" and keeps the separator: "/tex/ls-R" gives "/tex/".
    // Callers must pass a name with that ending.
    const std::string top = ls_r_name.substr(0, ls_r_name.size() - 4);
    std::string_view text(reinterpret_cast<const char *>(ls_r.data()), ls_r.size());
    uint32_t last_number = 0;
    parse_ls_r(text, top, [&](std::string_view name, const std::string &dir, uint32_t number) {
        // A directory is stored once for its run of entries, and one without entries not at all.
        // The test for an empty list covers the first entry, whose number could equal the initial
        // 0.
        if (number != last_number || c.directories.empty()) {
            c.directories.push_back(dir);
            last_number = number;
        }
        c.entries.push_back({name, static_cast<uint32_t>(c.directories.size() - 1), 0});
    });
    return c;
}

// The smallest power of two that is at least the entry count, from 16 up to 2^30: 100 entries get
// 128 buckets. A power of two lets a mask pick the bucket, and the cap keeps the shift from
// running over to 0, which would loop forever.
uint32_t bucket_count_for(std::size_t entries) {
    uint32_t n = 16;
    while (n < entries && n < (1u << 30)) {
        n <<= 1;
    }
    return n;
}

// Fills only the bytes before offset 56; lay_out writes the rest. The vector must already have its
// full size.
void put_header(std::vector<uint8_t> &out, const ls_r_stamp &stamp) {
    std::memcpy(out.data(), magic, 8);
    put32(&out[8], version);
    put32(&out[12], byte_order_mark);
    put64(&out[16], stamp.file.device);
    put64(&out[24], stamp.file.inode);
    put64(&out[32], stamp.file.size);
    put64(&out[40], static_cast<uint64_t>(stamp.file.mtime_ns));
    put64(&out[48], stamp.content_hash);
}

/// Lays the collected entries out, each bucket's in file order (a stable counting sort).
std::vector<uint8_t> lay_out(collected &c, const std::string &ls_r_name, const ls_r_stamp &stamp) {
    const uint32_t buckets = bucket_count_for(c.entries.size());
    std::vector<uint32_t> starts(static_cast<std::size_t>(buckets) + 1, 0);
    for (pending_entry &e : c.entries) {
        e.bucket = name_hash(e.name) & (buckets - 1);
        // Each bucket is counted one place further on, so that the running sum below turns counts
        // into first entry numbers.
        ++starts[e.bucket + 1];
    }
    // If the first three buckets hold 2, 0 and 1 entries, starts begins 0, 2, 0, 1 and becomes 0,
    // 2, 2, 3: bucket 1 is empty and bucket 2 holds entry 2 alone.
    for (uint32_t b = 0; b < buckets; ++b) {
        starts[b + 1] += starts[b];
    }
    const uint64_t entry_count = c.entries.size();
    const uint64_t buckets_at = header_size;
    // The extra number after the last bucket gives that bucket an end as well. With 100 entries
    // and 128 buckets the entries start at 96 + 4 * 129 = 612 and the strings at 612 + 800 = 1412.
    const uint64_t entries_at = buckets_at + 4 * (static_cast<uint64_t>(buckets) + 1);
    const uint64_t strings_at = entries_at + 8 * entry_count;
    uint64_t strings_size = ls_r_name.size() + 1;
    for (const std::string &d : c.directories) {
        strings_size += d.size() + 1;
    }
    for (const pending_entry &e : c.entries) {
        strings_size += e.name.size() + 1;
    }
    const uint64_t total = strings_at + strings_size;
    // Offsets are stored in 32 bits, so a file of 4 GiB or more cannot be described; the sums
    // above are 64 bits wide so that this test sees the true size. The empty result means no
    // index.
    if (total >= (uint64_t{1} << 32)) {
        return {};
    }
    // The zero fill supplies each string's closing NUL and the zero word at 84, which nothing
    // writes later.
    std::vector<uint8_t> out(total, 0);
    put_header(out, stamp);
    put32(&out[56], buckets);
    put32(&out[60], static_cast<uint32_t>(entry_count));
    put32(&out[64], static_cast<uint32_t>(buckets_at));
    put32(&out[68], static_cast<uint32_t>(entries_at));
    put32(&out[72], static_cast<uint32_t>(strings_at));
    put32(&out[76], static_cast<uint32_t>(strings_size));
    // The ls-R's name is the first string added below, so its offset is the start of the strings.
    put32(&out[80], static_cast<uint32_t>(strings_at));
    put64(&out[88], total);
    for (uint32_t b = 0; b <= buckets; ++b) {
        put32(&out[buckets_at + 4 * b], starts[b]);
    }
    uint64_t at = strings_at;
    // Copies the string and steps one byte past it, over the NUL. Exactly the strings summed in
    // strings_size may be added, or the copy would run beyond the vector.
    auto add_string = [&](std::string_view s) {
        const uint64_t offset = at;
        std::memcpy(&out[at], s.data(), s.size());
        at += s.size() + 1;
        return static_cast<uint32_t>(offset);
    };
    add_string(ls_r_name);
    std::vector<uint32_t> directory_at;
    directory_at.reserve(c.directories.size());
    for (const std::string &d : c.directories) {
        directory_at.push_back(add_string(d));
    }
    // One cursor for each bucket, starting at its first entry. Walking the entries in file order
    // and advancing the cursor keeps that order inside the bucket.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const pending_entry &e : c.entries) {
        const uint64_t slot = entries_at + 8 * static_cast<uint64_t>(next[e.bucket]++);
        put32(&out[slot], add_string(e.name));
        put32(&out[slot + 4], directory_at[e.directory]);
    }
    return out;
}

/// The string at `offset` within the strings region, or none when it does not end there.
std::optional<std::string_view> string_at(const uint8_t *data, uint64_t offset, uint64_t strings_at,
                                          uint64_t strings_end) {
    // Both callers keep strings_end within the file's size, so after this test the search for the
    // NUL cannot leave the mapped bytes.
    if (offset < strings_at || offset >= strings_end) {
        return std::nullopt;
    }
    const void *end = std::memchr(data + offset, 0, strings_end - offset);
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char *>(data + offset),
                            static_cast<const uint8_t *>(end) - (data + offset));
}

/// A hash of bytes taken eight at a time: every run checks an ls-R's first and last 4 KiB.
uint64_t word_hash(const uint8_t *p, uint64_t n, uint64_t h) {
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ get64(p + i)) * 0x9e3779b97f4a7c15ull;
        // Multiplication carries changes only towards the high bits; this brings them back down to
        // the low ones.
        h ^= h >> 29;
    }
    // The up to seven bytes left over are hashed singly: 20 bytes make two words and four single
    // bytes.
    return fnv1a(p + i, n - i, h);
}

}  // namespace

ls_r_stamp stamp_of(const platform::mapped_file &ls_r) {
    ls_r_stamp stamp{ls_r.stamp(), 0};
    const uint64_t size = ls_r.size();
    const uint64_t head = std::min(size, hashed_bytes);
    uint64_t h = word_hash(ls_r.data(), head, 14695981039346656037ull);
    if (size > head) {
        // The tail never overlaps the head. A file of 5000 bytes has a head of 4096 and a tail of
        // 904; one of 10000 has its tail from 5904 on.
        const uint64_t tail = std::min(size - head, hashed_bytes);
        h = word_hash(ls_r.data() + size - tail, tail, h);
    }
    stamp.content_hash = h;
    return stamp;
}

std::string stamp_text(const ls_r_stamp &s) {
    // Five numbers of at most 16 hex digits, four spaces and the NUL need 85 bytes.
    char text[128];
    std::snprintf(text, sizeof text, "%llx %llx %llx %llx %llx",
                  static_cast<unsigned long long>(s.file.device),
                  static_cast<unsigned long long>(s.file.inode),
                  static_cast<unsigned long long>(s.file.size),
                  static_cast<unsigned long long>(s.file.mtime_ns),
                  static_cast<unsigned long long>(s.content_hash));
    return text;
}

std::optional<ls_r_stamp> parse_stamp(std::string_view text) {
    unsigned long long v[5];
    // The fields must stand in the order stamp_text writes them. The copy supplies the closing NUL
    // that sscanf needs.
    if (std::sscanf(std::string(text).c_str(), "%llx %llx %llx %llx %llx", &v[0], &v[1], &v[2],
                    &v[3], &v[4]) != 5) {
        return std::nullopt;
    }
    return ls_r_stamp{{v[0], v[1], v[2], static_cast<int64_t>(v[3])}, v[4]};
}

// The entries and the stamp come from the same mapping, so the stamp describes the text that was
// parsed. The result is also empty when lay_out finds the index too large.
std::vector<uint8_t> build(const platform::mapped_file &ls_r, const std::string &ls_r_name) {
    collected c = collect(ls_r, ls_r_name);
    if (c.entries.empty()) {
        return {};
    }
    return lay_out(c, ls_r_name, stamp_of(ls_r));
}

bool matches(const uint8_t *data, uint64_t size, const std::string &ls_r_name,
             const ls_r_stamp &stamp) {
    // The size is tested before any header field is read, and the recorded size must equal the
    // real one, so a file cut short is refused.
    if (data == nullptr || size < header_size || std::memcmp(data, magic, 8) != 0 ||
        get32(data + 8) != version || get32(data + 12) != byte_order_mark ||
        get64(data + 88) != size) {
        return false;
    }
    const ls_r_stamp recorded{{get64(data + 16), get64(data + 24), get64(data + 32),
                               static_cast<int64_t>(get64(data + 40))},
                              get64(data + 48)};
    const uint64_t buckets = get32(data + 56);
    const uint64_t entries = get32(data + 60);
    const uint64_t strings_at = get32(data + 72);
    const uint64_t strings_end = strings_at + get32(data + 76);
    // probe masks with the bucket count less one, which works only for a nonzero power of two. The
    // sums are 64 bits wide, so large stored values cannot wrap round and pass.
    if (recorded != stamp || buckets == 0 || (buckets & (buckets - 1)) != 0 ||
        get32(data + 64) + 4 * (buckets + 1) > size || get32(data + 68) + 8 * entries > size ||
        strings_end > size) {
        return false;
    }
    std::optional<std::string_view> name =
        string_at(data, get32(data + 80), strings_at, strings_end);
    return name && *name == ls_r_name;
}

// Call this only on bytes that matches accepted, because the header's offsets are used here
// without another check. A name that is not held gives true and appends nothing.
bool probe(const uint8_t *data, uint64_t size, std::string_view name,
           std::vector<std::string> &directories) {
    const uint32_t buckets = get32(data + 56);
    const uint32_t entries = get32(data + 60);
    const uint8_t *starts = data + get32(data + 64);
    const uint8_t *table = data + get32(data + 68);
    const uint64_t strings_at = get32(data + 72);
    const uint64_t strings_end = std::min<uint64_t>(strings_at + get32(data + 76), size);
    const uint32_t bucket = name_hash(name) & (buckets - 1);
    const uint32_t first = get32(starts + 4 * static_cast<uint64_t>(bucket));
    const uint32_t last = get32(starts + 4 * static_cast<uint64_t>(bucket) + 4);
    // These two numbers come from the table, which matches did not look into; they must be in
    // order and within the entry count before they select entries.
    if (first > last || last > entries) {
        return false;
    }
    for (uint32_t i = first; i < last; ++i) {
        const uint8_t *entry = table + 8 * static_cast<uint64_t>(i);
        std::optional<std::string_view> key =
            string_at(data, get32(entry), strings_at, strings_end);
        std::optional<std::string_view> dir =
            string_at(data, get32(entry + 4), strings_at, strings_end);
        // Directories appended before the bad entry stay in the vector, so on false the caller
        // must not take it as a full answer.
        if (!key || !dir) {
            return false;
        }
        // Different names can share a bucket, so the key itself decides.
        if (hash_block::same_key(*key, name)) {
            directories.emplace_back(*dir);
        }
    }
    return true;
}

uint32_t entry_count(const uint8_t *data) {
    return get32(data + 60);
}

std::string beside_name(const std::string &ls_r_name) {
    return ls_r_name + ".index";
}

std::optional<std::string> cache_name(const std::string &ls_r_name) {
    std::optional<std::string> dir = platform::user_cache_directory("trove");
    if (!dir) {
        return std::nullopt;
    }
    // The path's hash names the file; the index itself names its ls-R, so that two paths of
    // one hash never take each other's index.
    char name[40];
    // The hash is padded to 16 digits, so the name always takes 28 characters and the NUL.
    std::snprintf(name, sizeof name, "/ls-R-%016llx.index",
                  static_cast<unsigned long long>(fnv1a(
                      reinterpret_cast<const uint8_t *>(ls_r_name.data()), ls_r_name.size())));
    return *dir + name;
}

bool write(const std::string &target, const std::vector<uint8_t> &bytes, bool user_only) {
    std::optional<platform::replacement_file> file =
        platform::open_new_replacement(target, user_only);
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file->stream) == bytes.size();
    // Closed even after a short write, so that the stream is finished before the file is installed
    // or discarded. Closing flushes the buffer, so a full disk may show only here.
    const bool closed = std::fclose(file->stream) == 0;
    // Installing is tried only when writing and closing both succeeded; after any failure the
    // temporary file is discarded.
    if (!written || !closed || !platform::install_replacement(*file)) {
        platform::discard_replacement(*file);
        return false;
    }
    return true;
}

bool write_beside(const std::string &ls_r_name) {
    platform::mapped_file ls_r;
    if (!ls_r.open(ls_r_name)) {
        return false;
    }
    const std::vector<uint8_t> bytes = build(ls_r, ls_r_name);
    return !bytes.empty() && write(beside_name(ls_r_name), bytes, false);
}

}  // namespace trove::db_index
