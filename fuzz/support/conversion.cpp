#include "conversion.h"

#include <cstdio>
#include <cstdlib>

#include "memory_file.h"
#include "metrix/afm.h"
#include "metrix/driver.h"
#include "metrix/encoding.h"
#include "metrix/model.h"

namespace fuzz {

namespace {

/// Thrown by the fatal hook: unwinding frees what the stopped conversion held.
struct conversion_stopped {};

[[noreturn]] void stop_conversion() {
    throw conversion_stopped{};
}

std::string_view encoding_text;

std::FILE *open_memory_encoding(const char *) {
    return memory_stream(encoding_text);
}

/// An output stream collecting into a string; closed (and so complete) by finish().
class memory_output {
  public:
    memory_output() : stream_(open_memstream(&data_, &size_)) {}
    ~memory_output() { finish(); }
    memory_output(const memory_output &) = delete;
    memory_output &operator=(const memory_output &) = delete;

    std::FILE *stream() const { return stream_; }
    std::string finish() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
            stream_ = nullptr;
        }
        std::string text(data_, size_);
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return text;
    }

  private:
    char *data_ = nullptr;
    size_t size_ = 0;
    std::FILE *stream_;
};

/// The outputs of one conversion.
struct memory_outputs {
    memory_output tfm, vpl, vf, vf_tfm;
};

void set_options(uint8_t flags, memory_outputs &out) {
    metrix::conversion_options &o = metrix::options;
    o.afm_name = "fuzz.afm";
    o.output_base = "fuzz";
    o.title_text = "metrix fuzz.afm";
    const bool vf = (flags & plain_vpl) && (flags & smallcaps_vpl);
    o.vpl_level = vf ? 2 : (flags & plain_vpl ? 1 : 0) + (flags & smallcaps_vpl ? 2 : 0);
    o.octal_codes = (flags & octal_codes) != 0;
    o.only_encoded = (flags & only_encoded) != 0;
    if (flags & extended) {
        o.efactor = 1.25f;
        o.efactor_text = "1.25";
    }
    if (flags & slanted) {
        o.slant = 0.2f;
        o.slant_text = "0.2";
    }
    if (flags & ps_encoding)
        o.ps_encoding_file = "fuzz.enc";
    if (flags & out_encoding)
        o.out_encoding_file = "fuzz.enc";
    o.tfm_file = out.tfm.stream();
    o.vpl_file = o.vpl_level != 0 ? out.vpl.stream() : nullptr;
    o.vf_file = vf ? out.vf.stream() : nullptr;
    o.vf_tfm_file = vf ? out.vf_tfm.stream() : nullptr;
}

uint32_t word_at(const std::string &tfm, size_t index) {
    const auto *b = reinterpret_cast<const unsigned char *>(tfm.data()) + 4 * index;
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// Every width, height, depth, italic correction and kern must be less than 16 in magnitude
// (2^24 as a fix_word): no TFM reader takes a larger one.
void check_dimensions(const std::string &tfm, uint32_t first, uint32_t count) {
    for (uint32_t i = first; i < first + count; ++i) {
        int32_t value = static_cast<int32_t>(word_at(tfm, i));
        if (value >= (1 << 24) || value <= -(1 << 24))
            std::abort();
    }
}

// The length word and the table sizes of the header must add up to the file's length.
void check_tfm(const std::string &tfm) {
    if (tfm.size() < 24 || tfm.size() % 4 != 0)
        std::abort();
    uint32_t sizes = 0;
    for (size_t i = 1; i < 6; ++i)
        sizes += (word_at(tfm, i) >> 16) + (word_at(tfm, i) & 0xffff);
    uint32_t lf = word_at(tfm, 0) >> 16, lh = word_at(tfm, 0) & 0xffff;
    uint32_t bc = word_at(tfm, 1) >> 16, ec = word_at(tfm, 1) & 0xffff;
    // The character count is ec - bc + 1, which is 0 for an empty font (bc = ec + 1).
    uint32_t expected = 6 + lh + sizes - bc - ec + (ec + 1 - bc);
    if (lf * 4 != tfm.size() || lf != expected || bc > ec + 1)
        std::abort();
    uint32_t nw = word_at(tfm, 2) >> 16, nh = word_at(tfm, 2) & 0xffff;
    uint32_t nd = word_at(tfm, 3) >> 16, ni = word_at(tfm, 3) & 0xffff;
    uint32_t nl = word_at(tfm, 4) >> 16, nk = word_at(tfm, 4) & 0xffff;
    uint32_t widths = 6 + lh + (ec + 1 - bc);
    check_dimensions(tfm, widths, nw + nh + nd + ni);
    check_dimensions(tfm, widths + nw + nh + nd + ni + nl, nk);
}

}  // namespace

conversion_result convert_in_memory(uint8_t flags, std::string_view afm,
                                    std::string_view encoding) {
    metrix::reset_model();
    metrix::next_code.fill(-1);
    metrix::tfm_words.assign(10000, 0);
    metrix::conv_fatal_hook = stop_conversion;
    metrix::open_encoding_file = open_memory_encoding;
    encoding_text = encoding;
    memory_outputs out;
    set_options(flags, out);
    conversion_result result;
    try {
        metrix::convert(memory_stream(afm));
        result.completed = true;
    } catch (const conversion_stopped &) {
        // A stream the conversion was reading when it stopped is still open.
        if (metrix::input_stream != nullptr)
            std::fclose(metrix::input_stream);
    }
    metrix::set_input(nullptr);
    result.tfm = out.tfm.finish();
    result.vpl = out.vpl.finish();
    result.vf = out.vf.finish();
    result.vf_tfm = out.vf_tfm.finish();
    if (result.completed) {
        check_tfm(result.tfm);
        if (metrix::options.vf_file != nullptr)
            check_tfm(result.vf_tfm);
    }
    metrix::reset_model();
    return result;
}

}  // namespace fuzz
