// A font file's CFF font as Type 1, each glyph advancing by its hmtx advance.
#include "fontfile/cff_type1.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "fontfile/cff.h"
#include "fontfile/sfnt_tables.h"
#include "fontfile/table_reader.h"

namespace metrix {

namespace {

struct horizontal_metrics {
    unsigned units_per_em = 0;
    std::vector<uint16_t> advances;
    std::string error;
};

// The advances of `glyphs` glyphs: the glyphs beyond the hmtx table's long entries take its
// last advance.
horizontal_metrics read_advances(std::span<const uint8_t> bytes, size_t glyphs) {
    horizontal_metrics m;
    sfnt_table_lookup head = find_sfnt_table(bytes, "head");
    sfnt_table_lookup hhea = find_sfnt_table(bytes, "hhea");
    sfnt_table_lookup hmtx = find_sfnt_table(bytes, "hmtx");
    for (const sfnt_table_lookup *t : {&head, &hhea, &hmtx}) {
        if (!t->error.empty() || !t->found) {
            m.error = !t->error.empty() ? t->error : "it lacks one of the tables head, hhea, hmtx";
            return m;
        }
    }
    table_reader head_in(head.bytes), hhea_in(hhea.bytes), hmtx_in(hmtx.bytes);
    m.units_per_em = head_in.u16(18);
    uint16_t long_metrics = hhea_in.u16(34);
    if (!head_in.ok() || !hhea_in.ok() || m.units_per_em == 0 || long_metrics == 0 ||
        !hmtx_in.holds(0, long_metrics, 4, "hmtx")) {
        m.error = "its head, hhea or hmtx table is damaged";
        return m;
    }
    for (size_t gid = 0; gid < glyphs; ++gid)
        m.advances.push_back(hmtx_in.u16(4 * std::min<size_t>(gid, long_metrics - 1)));
    return m;
}

std::string cff_error(const std::string &shown, const std::string &error, bool cid_keyed = false) {
    if (cid_keyed) {
        return "! font file " + shown +
               " holds a CID-keyed CFF font, which metrix cannot write as a Type 1 font; "
               "convert a name-keyed font";
    }
    return "! font file " + shown + " cannot be written as a Type 1 font: " + error;
}

// The font of a font file's CFF table with its advances; the font only where its tables are
// read (its names may still be no PostScript names: `error` tells).
struct checked_font {
    std::optional<cff_font> font;
    horizontal_metrics metrics;
    std::string error;  // fatal
};

checked_font check_font(cff_bytes table, std::span<const uint8_t> bytes, const std::string &shown) {
    checked_font c;
    cff_result read = read_cff(table);
    if (!read.font) {
        c.error = cff_error(shown, read.error, read.cid_keyed);
        return c;
    }
    c.metrics = read_advances(bytes, read.font->charstrings.size());
    if (!c.metrics.error.empty()) {
        c.error = cff_error(shown, c.metrics.error);
        return c;
    }
    c.error = type1_font_writer::name_error(*read.font, shown);
    c.font = std::move(read.font);
    return c;
}

}  // namespace

type1_font_job::type1_font_job(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string shown)
    : bytes_(std::move(bytes)), shown_(std::move(shown)) {
    sfnt_table_lookup cff = find_sfnt_table(*bytes_, "CFF ");
    cff_ = cff.found || !cff.error.empty();
    if (!cff.found) {
        findings_.error = cff.error.empty() ? "" : cff_error(shown_, cff.error);
        found_ = true;
        pfb_.emplace();  // none, and nothing to wait for
        return;
    }
    table_ = cff.bytes;
    try {
        thread_ = std::thread([this] { make(); });
    } catch (const std::system_error &) {
        make();  // no thread to be had: the program is made now, on the caller's thread
    }
}

type1_font_job::~type1_font_job() {
    if (thread_.joinable())
        thread_.join();
}

void type1_font_job::make() {
    // The writer refers to the font and its advances until the bytes are made.
    checked_font checked = check_font(table_, *bytes_, shown_);
    findings_.error = checked.error;
    if (checked.font)
        findings_.ps_name = checked.font->name;
    std::optional<type1_font_writer> writer;
    if (findings_.error.empty()) {
        writer.emplace(*checked.font, checked.metrics.advances, checked.metrics.units_per_em);
        findings_.warnings = writer->warnings(shown_);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        found_ = true;
    }
    changed_.notify_all();
    pfb_bytes pfb;
    if (writer)
        pfb = writer->write();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pfb_ = std::move(pfb);
    }
    changed_.notify_all();
}

const type1_font_job::findings &type1_font_job::found() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return found_; });
    return findings_;
}

std::string_view type1_font_job::pfb() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pfb_.has_value(); });
    return pfb_->view();
}

cff_type1_result type1_of_font_file(std::span<const uint8_t> bytes, std::string_view shown) {
    type1_font_job job(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()),
                       std::string(shown));
    cff_type1_result result;
    result.cff = job.cff();
    const type1_font_job::findings &found = job.found();
    result.ps_name = found.ps_name;
    result.program.error = found.error;
    result.program.warnings = found.warnings;
    result.program.pfb = std::string(job.pfb());
    return result;
}

}  // namespace metrix
