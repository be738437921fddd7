// TFM construction and writer. The TFM file describes the raw font only: it carries no
// lig/kern program, kerns or extensible characters, which live in the VPL file.
#include "metrix/tfm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include "metrix/model.h"
#include "metrix/output_files.h"
#include "texfont/tfm_dims.h"

namespace metrix {
namespace {

constexpr int kHeaderWords = 17;
constexpr int kParams = 6;
constexpr uint32_t kDesignSize = 0x00A00000;  // 10.0 points
constexpr const char *kTooLarge = "! font dimension too large for tfm file";

bool fits_int32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// trunc(v) as a 32-bit value; values beyond 32 bits (or no number at all) are fatal.
int32_t truncated(double v, const char *message = kTooLarge) {
    double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
        conv_error(message);
        return 0;
    }
    return int32_t(t);
}

std::optional<int32_t> fix_word_of(int64_t units) {
    // Division and remainder truncate toward zero, so a negative value's fraction is
    // truncated rather than rounded.
    int64_t fix = (units / 1000) * (1 << 20) + ((units % 1000) * (1 << 20) + 500) / 1000;
    if (!fits_int32(fix)) {
        return std::nullopt;
    }
    return int32_t(fix);
}

// Dimension values (width, height, depth, italic correction) of the characters, each table
// holding distinct values with the zero entry first.
struct dimension_table {
    std::vector<int64_t> values{0};
    size_t search_from = 0;  // the width table never reuses the zero entry

    int index_of(int64_t v) {
        auto at = std::find(values.begin() + std::ptrdiff_t(search_from), values.end(), v);
        if (at == values.end()) {
            values.push_back(v);
            return int(values.size() - 1);
        }
        return int(at - values.begin());
    }
};

struct raw_code_range {
    int bc = 256, ec = -1;
};

raw_code_range raw_codes() {
    raw_code_range r;
    for (int c = 0; c < 256; ++c) {
        if (adobe_by_code[size_t(c)] != nullptr) {
            r.bc = std::min(r.bc, c);
            r.ec = c;
        }
    }
    return r;
}

template <typename Fn>
void for_each_raw_char(const raw_code_range &r, Fn fn) {
    for (int c = r.bc; c <= r.ec; ++c) {
        if (adobe_char *ch = adobe_by_code[size_t(c)]) {
            fn(*ch);
        }
    }
}

// Fails early, before the tables are merged, on a value that a TFM file cannot carry, naming
// the character so that its AFM line can be found: every dimension but the design size and
// the parameters must be less than 16 (2^24 as a fix_word) in magnitude.
void check_dimension(int64_t v, const adobe_char &ch) {
    std::optional<int32_t> fix = fix_word_of(v);
    if (!fix || *fix >= (1 << 24) || *fix <= -(1 << 24)) {
        conv_error("! dimensions of " + ch.name + " too large for tfm file");
    }
}

int64_t italic_of(const adobe_char &ch) {
    return std::max<int64_t>(int64_t(ch.urx) - ch.width, 0);
}

void build_widths(const raw_code_range &r, dimension_table &t) {
    t.search_from = 1;
    for_each_raw_char(r, [&](adobe_char &ch) {
        check_dimension(ch.width, ch);
        ch.width_index = t.index_of(ch.width);
    });
    if (t.values.size() > 256) {
        conv_error("! 256 chars with different widths");
    }
}

// One of the tables TeX limits in size: values are merged until the table fits.
template <typename Value, typename Index>
void build_limited(const raw_code_range &r, dimension_table &t, int limit, Value value,
                   Index index) {
    for_each_raw_char(r, [&](adobe_char &ch) {
        int64_t v = value(ch);
        check_dimension(v, ch);
        index(ch) = t.index_of(v);
    });
    if (t.values.size() > size_t(limit)) {
        std::vector<int> moved = remap_dims(t.values, limit);
        // A glyph at several codes is visited once per code but must move only once.
        std::vector<int> old(256);
        for (int c = r.bc; c <= r.ec; ++c) {
            if (adobe_char *ch = adobe_by_code[size_t(c)]) {
                old[size_t(c)] = index(*ch);
            }
        }
        for (int c = r.bc; c <= r.ec; ++c) {
            if (adobe_char *ch = adobe_by_code[size_t(c)]) {
                index(*ch) = moved[size_t(old[size_t(c)])];
            }
        }
    }
}

uint32_t char_info(const adobe_char &ch) {
    return uint32_t(ch.width_index) << 24 | uint32_t(ch.height_index) << 20 |
           uint32_t(ch.depth_index) << 16 | uint32_t(ch.italic_index) << 10;
}

int32_t slant_parameter() {
    slant_value = double(options.slant) -
                  double(options.efactor) * std::tan(double(italic_angle) * (3.1415926535 / 180));
    return truncated(slant_value * 1048576.0 + 0.5, "! slant too large for tfm file");
}

std::vector<int32_t> parameters() {
    double e = options.efactor;
    int32_t slant = slant_parameter();
    int32_t stretch = fixed_pitch ? 0 : to_fix_word(truncated(e * 300 + 0.5));
    int32_t shrink = fixed_pitch ? 0 : to_fix_word(truncated(e * 100 + 0.5));
    return {slant,  to_fix_word(font_space), stretch,
            shrink, to_fix_word(x_height),   to_fix_word(truncated(e * 1000 + 0.5))};
}

struct tfm_tables {
    raw_code_range range;
    dimension_table widths, heights, depths, italics;
};

void append_fix_words(std::vector<uint32_t> &words, const dimension_table &t) {
    for (int64_t v : t.values) {
        words.push_back(uint32_t(to_fix_word(v)));
    }
}

// The whole file, counts first, as 32-bit words.
void assemble(const tfm_tables &t, const std::vector<int32_t> &params) {
    int chars = t.range.ec - t.range.bc + 1;
    int nw = int(t.widths.values.size()), nh = int(t.heights.values.size());
    int nd = int(t.depths.values.size()), ni = int(t.italics.values.size());
    int lf = 6 + kHeaderWords + chars + nw + nh + nd + ni + kParams;
    int counts[12] = {lf, kHeaderWords, t.range.bc, t.range.ec, nw, nh, nd, ni, 0, 0, 0, kParams};
    tfm_words.assign(6 + kHeaderWords, 0);
    for (size_t i = 0; i < 12; i += 2) {
        tfm_words[i / 2] = uint32_t(counts[i] & 0xffff) << 16 | uint32_t(counts[i + 1] & 0xffff);
    }
    tfm_words[6] = tfm_checksum();
    tfm_words[7] = kDesignSize;
    pack_bcpl(tfm_words, 8, 10, coding_scheme, 39);
    pack_bcpl(tfm_words, 18, 5, font_name, 19);
    for (int c = t.range.bc; c <= t.range.ec; ++c) {
        const adobe_char *ch = adobe_by_code[size_t(c)];
        tfm_words.push_back(ch != nullptr ? char_info(*ch) : 0);
    }
    for (const dimension_table *d : {&t.widths, &t.heights, &t.depths, &t.italics}) {
        append_fix_words(tfm_words, *d);
    }
    for (int32_t p : params) {
        tfm_words.push_back(uint32_t(p));
    }
}

void put_word(uint32_t w) {
    unsigned char bytes[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16),
                              (unsigned char)(w >> 8), (unsigned char)w};
    if (std::fwrite(bytes, 1, 4, options.tfm_file) != 4) {
        conv_error("! can't write tfm output file");
    }
}

}  // namespace

uint32_t tfm_checksum() {
    uint32_t s1 = 0, s2 = 0;
    for (const adobe_char *ch : adobe_by_code) {
        if (ch == nullptr) {
            continue;
        }
        s1 = ((s1 << 1) | (s1 >> 31)) ^ uint32_t(ch->width);
        for (char b : ch->name) {
            s2 = 3 * s2 + uint32_t(int32_t(static_cast<signed char>(b)));
        }
    }
    return (s1 << 1) ^ s2;
}

int32_t to_fix_word(int64_t units) {
    std::optional<int32_t> fix = fix_word_of(units);
    if (!fix) {
        conv_error(kTooLarge);
        return 0;
    }
    return *fix;
}

void build_tfm() {
    tfm_tables t;
    t.range = raw_codes();
    if (t.range.ec < t.range.bc) {
        conv_error("! no Adobe characters");
        return;
    }
    build_widths(t.range, t.widths);
    build_limited(
        t.range, t.depths, 16, [](adobe_char &ch) { return -int64_t(ch.lly); },
        [](adobe_char &ch) -> int & { return ch.depth_index; });
    build_limited(
        t.range, t.heights, 16, [](adobe_char &ch) { return int64_t(ch.ury); },
        [](adobe_char &ch) -> int & { return ch.height_index; });
    build_limited(t.range, t.italics, 64, italic_of,
                  [](adobe_char &ch) -> int & { return ch.italic_index; });
    assemble(t, parameters());
}

uint32_t built_tfm_checksum() {
    return tfm_words.size() > 6 ? tfm_words[6] : 0;
}

uint32_t built_tfm_design_size() {
    return tfm_words.size() > 7 ? tfm_words[7] : kDesignSize;
}

void write_tfm() {
    if (tfm_words.empty()) {
        return;
    }
    size_t words = tfm_words[0] >> 16;
    for (size_t i = 0; i < words && i < tfm_words.size(); ++i) {
        put_word(tfm_words[i]);
    }
    check_output(options.tfm_file);
    // Streams the output-file registry does not know (tests) are checked here.
    if (std::fflush(options.tfm_file) != 0 || std::ferror(options.tfm_file) != 0) {
        conv_error("! can't write tfm output file");
    }
}

}  // namespace metrix
