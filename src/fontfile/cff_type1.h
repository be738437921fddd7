// The Type 1 font program that a CFF-flavoured OpenType font file stands for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fontfile/cff_dict.h"
#include "fontfile/type1_font.h"

namespace metrix {

/// What a font file gave: nothing for a font without a CFF table (TrueType outlines), else
/// the Type 1 font of its CFF font and that font's PostScript name, or the fatal error.
struct cff_type1_result {
    bool cff = false;
    std::string ps_name;
    type1_font_result program;
};

/// Reads the font file's CFF, head, hhea and hmtx tables; `shown` names it in messages.
cff_type1_result type1_of_font_file(std::span<const uint8_t> bytes, std::string_view shown);

/// The Type 1 font program of a font file as type1_of_font_file makes it, made on threads of
/// its own while the caller goes on: the tables are read, the glyphs converted and the file's
/// bytes made on them. The job touches nothing of the caller's.
class type1_font_job {
  public:
    /// Looks for the CFF table (at once) and starts the conversion; `shown` names the file in
    /// messages.
    type1_font_job(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string shown);
    /// Waits for the conversion's end.
    ~type1_font_job();
    type1_font_job(const type1_font_job &) = delete;
    type1_font_job &operator=(const type1_font_job &) = delete;

    /// Whether the font has CFF outlines (and so a program or an error).
    bool cff() const { return cff_; }

    /// What the conversion found, once the glyphs are converted.
    struct findings {
        std::string ps_name;
        std::string error;  ///< fatal, beginning with "!"; "" for none
        std::vector<std::string> warnings;
    };
    const findings &found();

    /// The PFB file's bytes, once they are made; empty after an error.
    std::string_view pfb();

  private:
    void make();

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::string shown_;
    bool cff_ = false;
    cff_bytes table_;
    findings findings_;  // the job's thread's alone until `found_` is set

    std::mutex mutex_;
    std::condition_variable changed_;
    bool found_ = false;
    std::optional<pfb_bytes> pfb_;  // once the file is made (at once for no CFF table)
    std::thread thread_;
};

}  // namespace metrix
