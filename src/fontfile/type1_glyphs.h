// The Subrs and CharStrings of the Type 1 font of a CFF font: its glyphs converted on several
// threads, their hint switches numbered in the font's order, their lines written encrypted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/cff.h"
#include "fontfile/type1_charstring.h"
#include "fontfile/work_crew.h"

namespace metrix {

/// The glyphs of a CFF font as Type 1 charstrings, and the subroutines they call.
class type1_glyphs {
  public:
    /// Converts the first glyph of each name of `font` on the crew's threads, each advancing
    /// by its entry of `advances` (in units of `units_per_em`); `scale` takes the font's units
    /// to the Type 1 font's.
    type1_glyphs(const cff_font &font, std::span<const uint16_t> advances, unsigned units_per_em,
                 double scale, work_crew &crew);
    ~type1_glyphs();
    type1_glyphs(const type1_glyphs &) = delete;
    type1_glyphs &operator=(const type1_glyphs &) = delete;

    /// What the conversion says: each glyph drawn empty for its damaged charstring (in the
    /// font's order), then the glyphs left out for their repeated names.
    std::vector<std::string> warnings(std::string_view shown) const;

    size_t subr_count() const { return subrs_.bodies().size(); }
    size_t glyph_count() const { return kept_.size() - duplicates_; }
    /// The bytes of the Subrs' lines ("dup N LENGTH RD <charstring> NP") and the CharStrings'
    /// ("/NAME LENGTH RD <charstring> ND"), each line ending in a newline.
    size_t subrs_size() const { return subrs_size_; }
    size_t charstrings_size() const { return charstrings_size_; }

    /// Writes the Subrs' lines at `at`.
    void write_subrs(char *at) const;

    /// The CharStrings' lines are written in parts, one a task, in the font's order: part k
    /// ends `part_end(k)` bytes after the first line.
    size_t part_count() const;
    size_t part_end(size_t k) const;
    /// Writes the lines of part k, the CharStrings' lines beginning at `at`.
    void write_part(size_t k, char *at) const;

  private:
    struct glyph;
    struct task;

    void draft(size_t task_index, type2_runner &runner, std::span<const uint16_t> advances,
               unsigned units_per_em, double scale);
    void number_switches();

    const cff_font &font_;
    std::vector<bool> kept_;  // the first glyph of each name
    size_t duplicates_ = 0;
    size_t task_glyphs_ = 1;  // glyph ids a task
    std::vector<task> tasks_;
    type1_subrs subrs_;
    size_t subrs_size_ = 0, charstrings_size_ = 0;
};

}  // namespace metrix
