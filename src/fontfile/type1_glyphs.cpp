// The glyphs are converted in tasks of a few glyph ids each, on the crew's threads: each task
// runs its glyphs' Type 2 charstrings and drafts their Type 1 ones into buffers of its own.
// The hint switches' subroutines are numbered in the font's order once all tasks are done,
// which fixes every line's length and place; the tasks then write their glyphs' lines, each
// charstring encrypted with its own key, on the threads again.
#include "fontfile/type1_glyphs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "fontfile/type1_cipher.h"

namespace metrix {

namespace {

// A task is a block of glyph ids: at most 16, far more work than taking a task costs, and
// four tasks a thread at least, so that the threads finish together.
size_t task_glyphs(size_t glyphs, unsigned threads) {
    return std::clamp<size_t>(glyphs / (4 * size_t{threads}), 1, 16);
}

constexpr std::string_view subr_tail = " NP\n", glyph_tail = " ND\n";

size_t decimal_size(size_t n) {
    size_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// A line of the Subrs or CharStrings: "HEAD LENGTH RD <charstring> TAIL", the head written
// as its two parts (the key and a name or number).
size_t line_size(size_t head, size_t length, std::string_view tail) {
    return head + 1 + decimal_size(length) + 4 + length + tail.size();
}

char *put_text(char *at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char *put_decimal(char *at, size_t n) {
    return std::to_chars(at, at + 20, n).ptr;
}

// Writes "HEAD LENGTH RD " and gives the place of the charstring.
char *put_line_head(char *at, std::string_view key, std::string_view name, size_t length) {
    at = put_text(at, key);
    at = put_text(at, name);
    *at++ = ' ';
    at = put_decimal(at, length);
    return put_text(at, " RD ");
}

}  // namespace

// A glyph drafted by a task: its charstring's bytes and hint switches in the task's drafts,
// with what the numbering gives it.
struct type1_glyphs::glyph {
    size_t gid = 0;
    size_t from = 0, to = 0;
    size_t first_switch = 0, end_switch = 0;
    std::string error;   // why its charstring was drawn empty
    size_t length = 0;   // of its charstring as written: lenIV bytes, numbered switches
    size_t line_at = 0;  // of its line in the CharStrings
};

struct type1_glyphs::task {
    type1_drafts drafts;
    std::vector<glyph> glyphs;
};

type1_glyphs::type1_glyphs(const cff_font &font, std::span<const uint16_t> advances,
                           unsigned units_per_em, double scale, work_crew &crew)
    : font_(font), kept_(font.charstrings.size()) {
    std::unordered_set<std::string_view> named;
    named.reserve(kept_.size());
    for (size_t gid = 0; gid < kept_.size(); ++gid) {
        kept_[gid] = named.insert(font.glyph_names[gid]).second;
        duplicates_ += kept_[gid] ? 0 : 1;
    }
    task_glyphs_ = task_glyphs(kept_.size(), crew.size());
    tasks_.resize((kept_.size() + task_glyphs_ - 1) / task_glyphs_);
    std::vector<std::unique_ptr<type2_runner>> runners(crew.size());
    crew.run(tasks_.size(), [&](size_t t, unsigned thread) {
        if (!runners[thread])
            runners[thread] = std::make_unique<type2_runner>(font);
        draft(t, *runners[thread], advances, units_per_em, scale);
    });
    number_switches();
}

type1_glyphs::~type1_glyphs() = default;

void type1_glyphs::draft(size_t task_index, type2_runner &runner,
                         std::span<const uint16_t> advances, unsigned units_per_em, double scale) {
    task &t = tasks_[task_index];
    size_t first = task_index * task_glyphs_;
    size_t end = std::min(first + task_glyphs_, kept_.size());
    for (size_t gid = first; gid < end; ++gid) {
        if (!kept_[gid])
            continue;
        glyph g;
        g.gid = gid;
        g.from = t.drafts.bytes.size();
        g.first_switch = t.drafts.switches.size();
        uint16_t units = gid < advances.size() ? advances[gid] : 0;
        long advance = std::lround(units * 1000.0 / units_per_em);
        const t2_glyph &drawn = runner.run(gid, g.error);
        if (g.error.empty())
            draft_type1_glyph(t.drafts, drawn, advance, scale);
        else
            draft_empty_glyph(t.drafts, advance);
        g.to = t.drafts.bytes.size();
        g.end_switch = t.drafts.switches.size();
        t.glyphs.push_back(std::move(g));
    }
}

void type1_glyphs::number_switches() {
    for (size_t i = 0; i < subr_count(); ++i) {
        subrs_size_ +=
            line_size(4 + decimal_size(i), subrs_.bodies()[i].size() + type1_len_iv, subr_tail);
    }
    for (task &t : tasks_) {
        for (glyph &g : t.glyphs) {
            g.length = type1_len_iv + g.to - g.from;
            for (size_t i = g.first_switch; i < g.end_switch; ++i) {
                hint_switch &s = t.drafts.switches[i];
                size_t before = subr_count();
                s.subr = subrs_.number(
                    std::string_view(t.drafts.stem_sets).substr(s.stems_at, s.stems_size));
                if (subr_count() > before) {
                    subrs_size_ +=
                        line_size(4 + decimal_size(s.subr), s.stems_size + type1_len_iv, subr_tail);
                }
                g.length += type1_number_size(static_cast<long>(s.subr));
            }
            g.line_at = charstrings_size_;
            charstrings_size_ +=
                line_size(1 + font_.glyph_names[g.gid].size(), g.length, glyph_tail);
        }
    }
}

std::vector<std::string> type1_glyphs::warnings(std::string_view shown) const {
    std::vector<std::string> out;
    std::string file(shown);
    for (const task &t : tasks_) {
        for (const glyph &g : t.glyphs) {
            if (!g.error.empty()) {
                out.push_back("glyph " + font_.glyph_names[g.gid] + " of " + file +
                              " has a damaged charstring (" + g.error + "); it is drawn empty");
            }
        }
    }
    if (duplicates_ == 1) {
        out.push_back("1 glyph of " + file +
                      " repeats the name of an earlier one; the Type 1 font leaves it out");
    } else if (duplicates_ > 1) {
        out.push_back(std::to_string(duplicates_) + " glyphs of " + file +
                      " repeat the names of earlier ones; the Type 1 font leaves them out");
    }
    return out;
}

void type1_glyphs::write_subrs(char *at) const {
    char number[20];
    for (size_t i = 0; i < subr_count(); ++i) {
        std::string_view body = subrs_.bodies()[i];
        std::string_view name(number, static_cast<size_t>(put_decimal(number, i) - number));
        charstring_cipher cipher(put_line_head(at, "dup ", name, body.size() + type1_len_iv));
        cipher.put(body);
        at = put_text(cipher.end(), subr_tail);
    }
}

size_t type1_glyphs::part_count() const {
    return tasks_.size();
}

size_t type1_glyphs::part_end(size_t k) const {
    for (size_t t = k + 1; t < tasks_.size(); ++t) {
        if (!tasks_[t].glyphs.empty())
            return tasks_[t].glyphs.front().line_at;
    }
    return charstrings_size_;
}

// The task's glyphs' lines, each charstring with its switches' numbers.
void type1_glyphs::write_part(size_t k, char *at) const {
    const task &t = tasks_[k];
    std::string_view bytes(t.drafts.bytes);
    for (const glyph &g : t.glyphs) {
        charstring_cipher cipher(
            put_line_head(at + g.line_at, "/", font_.glyph_names[g.gid], g.length));
        size_t from = g.from;
        for (size_t i = g.first_switch; i < g.end_switch; ++i) {
            const hint_switch &s = t.drafts.switches[i];
            cipher.put(bytes.substr(from, s.at - from));
            char number[8];
            char *end = put_type1_number(number, static_cast<long>(s.subr));
            cipher.put(std::string_view(number, static_cast<size_t>(end - number)));
            from = s.at;
        }
        cipher.put(bytes.substr(from, g.to - from));
        put_text(cipher.end(), glyph_tail);
    }
}

}  // namespace metrix
