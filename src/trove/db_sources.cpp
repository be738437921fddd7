// The sources of the database: each ls-R answered from its index or from the shared table.
//
// How the index and the shared table agree: the process that fills the table records, for
// every ls-R, whether its entries went into the table (with the range of offsets they took
// and the ls-R's stamp at the time) or are answered by an index. A process that reuses the
// block takes an ls-R from the table only while the ls-R still has that stamp, or when
// indexes are off; an ls-R changed since is answered by its (new) index at once, as a process
// of a new block would see it. Files entered later (generated fonts) are in the table after
// every load, and follow the ls-R entries in every answer.
#include "trove/db_sources.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/mapped_file.h"
#include "trove/db_index.h"
#include "trove/db_internal.h"
#include "trove/messages.h"

namespace trove {

namespace {

constexpr uint32_t records_buckets = 31;
constexpr const char *files_key = "files";
constexpr const char *end_key = "end";

struct source {
    std::string ls_r;
    std::string index_name;
    std::unique_ptr<platform::mapped_file> mapped;
    std::vector<uint8_t> built;
    bool from_table = false;
    uint32_t from = 0;
    uint32_t to = 0;

    const uint8_t *data() const { return mapped ? mapped->data() : built.data(); }
    uint64_t size() const { return mapped ? mapped->size() : built.size(); }
    bool has_index() const { return mapped || !built.empty(); }
};

struct sources_state {
    bool ready = false;
    std::vector<source> list;
    uint32_t entered_from = 0;
    /// Every ls-R is in the table: one lookup answers in the right order.
    bool all_in_table = true;
};

/// Never destroyed: the clean-up at exit, registered before it is made, still forgets it.
sources_state &sources() {
    static auto *s = new sources_state;
    return *s;
}

bool index_enabled() {
    const char *setting = std::getenv("TROVE_INDEX");
    return setting == nullptr || std::string_view(setting) != "0";
}

/// An index that the user may trust: theirs or the ls-R owner's, and no one else's to write.
bool trusted(const platform::mapped_file &index, const platform::mapped_file &ls_r) {
    return (index.owned_by_user() || index.same_owner(ls_r)) && !index.writable_by_others();
}

bool open_index(const std::string &name, const std::string &ls_r_name,
                const platform::mapped_file &ls_r, const db_index::ls_r_stamp &stamp, source &s) {
    auto index = std::make_unique<platform::mapped_file>();
    if (!index->open(name) || !trusted(*index, ls_r) ||
        !db_index::matches(index->data(), index->size(), ls_r_name, stamp)) {
        return false;
    }
    s.mapped = std::move(index);
    s.index_name = name;
    if (trv_debugging(TRV_DEBUG_HASH)) {
        trv_trace("%s: %u entries from the index %s.\n", ls_r_name.c_str(),
                  db_index::entry_count(s.mapped->data()), name.c_str());
    }
    return true;
}

/// A valid index beside the ls-R or in the cache.
bool find_index(const platform::mapped_file &ls_r, source &s) {
    const db_index::ls_r_stamp stamp = db_index::stamp_of(ls_r);
    if (open_index(db_index::beside_name(s.ls_r), s.ls_r, ls_r, stamp, s)) {
        return true;
    }
    std::optional<std::string> cached = db_index::cache_name(s.ls_r);
    return cached && open_index(*cached, s.ls_r, ls_r, stamp, s);
}

/// Builds the index and writes it into the cache; false when the ls-R has no usable entry.
/// `written` tells whether a file now holds it.
bool make_index(const platform::mapped_file &ls_r, source &s, bool write, bool &written) {
    s.built = db_index::build(ls_r, s.ls_r);
    written = false;
    if (s.built.empty()) {
        return false;
    }
    if (write) {
        std::optional<std::string> cached = db_index::cache_name(s.ls_r);
        written = cached && db_index::write(*cached, s.built, true);
        if (written) {
            s.index_name = *cached;
        }
    }
    return true;
}

/// Loads the ls-R into the table, recording the range its entries took.
bool load_into_table(hash_table table, source &s, db_index::ls_r_stamp &stamp) {
    s.from = hash_memory_next_offset();
    const bool loaded = read_ls_r_file(table, s.ls_r, &stamp);
    s.to = hash_memory_next_offset();
    s.from_table = loaded;
    return loaded;
}

/// Where an ls-R's entries go, decided before the table is made so that it is sized for
/// what it will hold: false when it goes into the table (or has nothing to give, `usable`
/// false, after the warnings).
bool answered_by_index(source &s, db_index::ls_r_stamp &stamp, bool &usable) {
    usable = true;
    platform::mapped_file ls_r;
    if (!index_enabled() || !ls_r.open(s.ls_r)) {
        return false;
    }
    stamp = db_index::stamp_of(ls_r);
    if (find_index(ls_r, s)) {
        return true;
    }
    bool written = false;
    if (!make_index(ls_r, s, true, written)) {
        warn_unusable_ls_r(s.ls_r);
        usable = false;
        return false;
    }
    // Without a place for the index, the table holds the entries for every process.
    if (!written) {
        s.built.clear();
    }
    return written;
}

std::string record_text(const source &s, const db_index::ls_r_stamp &stamp) {
    return std::string(s.from_table ? "t " : "i ") + std::to_string(s.from) + " " +
           std::to_string(s.to) + " " + db_index::stamp_text(stamp) + " " + s.ls_r;
}

/// A source taken from a record of the filling process: kind, range, stamp and name.
std::optional<source> parse_record(std::string_view text, bool &in_table,
                                   db_index::ls_r_stamp &stamp) {
    // "K FROM TO DEV INO SIZE MTIME HASH NAME": the name is the rest, blanks and all.
    std::size_t at = 0;
    std::vector<std::string_view> fields;
    while (fields.size() < 8) {
        const std::size_t blank = text.find(' ', at);
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    std::string stamp_fields(text.substr(fields[3].data() - text.data(),
                                         fields[7].data() + fields[7].size() - fields[3].data()));
    std::optional<db_index::ls_r_stamp> parsed = db_index::parse_stamp(stamp_fields);
    if (!parsed) {
        return std::nullopt;
    }
    stamp = *parsed;
    in_table = fields[0] == "t";
    source s;
    s.ls_r = std::string(text.substr(at));
    s.from = static_cast<uint32_t>(std::strtoul(std::string(fields[1]).c_str(), nullptr, 10));
    s.to = static_cast<uint32_t>(std::strtoul(std::string(fields[2]).c_str(), nullptr, 10));
    return s;
}

/// A process reusing the block: the table's entries while the ls-R is unchanged (or indexes
/// are off), else the ls-R's index, made now when there is none.
void take_for_reuse(source &s, bool in_table, const db_index::ls_r_stamp &recorded) {
    const bool enabled = index_enabled();
    s.from_table = in_table;
    if (in_table && !enabled) {
        return;
    }
    platform::mapped_file ls_r;
    if (!ls_r.open(s.ls_r)) {
        s.from_table = false;  // gone: it lists nothing any more
        return;
    }
    if (in_table && db_index::stamp_of(ls_r) == recorded) {
        return;
    }
    s.from_table = false;
    bool written = false;
    if (!(enabled && find_index(ls_r, s))) {
        make_index(ls_r, s, enabled, written);
    }
}

void restore_sources() {
    auto &st = sources();
    st = sources_state{};
    st.ready = true;
    hash_table records = hash_get_table(TRV_HASH_DB_FILES);
    if (!records) {
        return;  // every entry is in the table
    }
    std::vector<std::string> texts;
    hash_lookup_between(records, files_key, 0, UINT32_MAX, texts);
    for (const std::string &text : texts) {
        bool in_table = false;
        db_index::ls_r_stamp stamp;
        std::optional<source> s = parse_record(text, in_table, stamp);
        if (!s) {
            continue;
        }
        take_for_reuse(*s, in_table, stamp);
        st.all_in_table = st.all_in_table && s->from_table;
        st.list.push_back(std::move(*s));
    }
    std::vector<std::string> end;
    hash_lookup_between(records, end_key, 0, UINT32_MAX, end);
    st.entered_from =
        end.empty() ? 0 : static_cast<uint32_t>(std::strtoul(end[0].c_str(), nullptr, 10));
}

/// Answers from an index; a damaged one is built again from its ls-R.
void probe_index(source &s, std::string_view name, std::vector<std::string> &dirs) {
    const std::size_t before = dirs.size();
    if (db_index::probe(s.data(), s.size(), name, dirs)) {
        return;
    }
    dirs.resize(before);
    s.mapped.reset();
    platform::mapped_file ls_r;
    bool written = false;
    if (ls_r.open(s.ls_r) && make_index(ls_r, s, index_enabled(), written)) {
        db_index::probe(s.data(), s.size(), name, dirs);
    }
}

}  // namespace

hash_table db_load_sources(const std::vector<std::string> &files) {
    auto &st = sources();
    st = sources_state{};
    st.ready = true;
    struct planned {
        source s;
        db_index::ls_r_stamp stamp;
        bool indexed = false;
        bool usable = true;
    };
    std::vector<planned> plan(files.size());
    std::vector<std::string> for_table;
    for (std::size_t i = 0; i < files.size(); ++i) {
        plan[i].s.ls_r = files[i];
        plan[i].indexed = answered_by_index(plan[i].s, plan[i].stamp, plan[i].usable);
        if (!plan[i].indexed && plan[i].usable) {
            for_table.push_back(files[i]);
        }
    }
    const bool entered_only = for_table.empty() && !files.empty();
    hash_table table =
        hash_create(entered_only ? entered_only_buckets : db_buckets_for(for_table), TRV_HASH_DB);
    std::vector<std::string> records;
    for (planned &p : plan) {
        if (p.indexed) {
            db_dir_list.push_back(p.s.ls_r.substr(0, p.s.ls_r.size() - 4));
        } else if (!p.usable || !load_into_table(table, p.s, p.stamp)) {
            continue;
        }
        records.push_back(record_text(p.s, p.stamp));
        st.all_in_table = st.all_in_table && p.s.from_table;
        st.list.push_back(std::move(p.s));
    }
    st.entered_from = hash_memory_next_offset();
    hash_table record_table = hash_create(records_buckets, TRV_HASH_DB_FILES);
    for (const std::string &record : records) {
        hash_insert(record_table, files_key, record);
    }
    hash_insert(record_table, end_key, std::to_string(st.entered_from));
    if (st.list.empty()) {
        hash_mark_unusable(table);
    }
    return table;
}

std::vector<std::string> db_lookup(std::string_view name) {
    auto &st = sources();
    if (!st.ready) {
        restore_sources();
    }
    hash_table table = hash_get_table(TRV_HASH_DB);
    if (st.all_in_table) {
        return hash_lookup(table, name);
    }
    std::vector<std::string> dirs;
    for (source &s : st.list) {
        if (s.from_table) {
            hash_lookup_between(table, name, s.from, s.to, dirs);
        } else if (s.has_index()) {
            probe_index(s, name, dirs);
        }
    }
    hash_lookup_between(table, name, st.entered_from, UINT32_MAX, dirs);
    hash_trace_lookup(name, dirs);
    return dirs;
}

std::vector<db_source_info> db_source_list() {
    auto &st = sources();
    if (!st.ready) {
        restore_sources();
    }
    std::vector<db_source_info> list;
    for (const source &s : st.list) {
        list.push_back({s.ls_r, s.from_table ? std::string() : s.index_name,
                        !s.from_table && s.index_name.empty()});
    }
    return list;
}

void db_forget_sources() {
    sources() = sources_state{};
}

}  // namespace trove
