/*
 * Turns the bytes of a TFM file into a tfm_file, or gives an error text and no value.
 * read_tfm_bytes reads the twelve counts and check_counts ties their sum to the real length;
 * read_body then walks the sections with one running word index, and check_header judges the
 * design size and string lengths last. The order matters, since the word reads have no bounds
 * checks of their own and rest on the counts having passed.
 */
#include "texfont/tfm_reader.h"

#include <cstdio>
#include <memory>

namespace metrix {
namespace {

constexpr int32_t kFixLimit = 1 << 24;  // TeX accepts fix_words below 16.0 in magnitude

// A big-endian view of the file without bounds checks: the caller must know that an index lies
// within the bytes. It holds a reference, so the vector has to outlive it.
class word_source {
  public:
    explicit word_source(const std::vector<unsigned char> &bytes) : bytes_(bytes) {}
    uint32_t word(size_t index) const {
        size_t at = index * 4;
        return uint32_t(bytes_[at]) << 24 | uint32_t(bytes_[at + 1]) << 16 |
               uint32_t(bytes_[at + 2]) << 8 | bytes_[at + 3];
    }
    // The index counts 16-bit units, not words: half(3) reads bytes 6 and 7.
    int half(size_t index) const { return int(bytes_[index * 2]) << 8 | bytes_[index * 2 + 1]; }

  private:
    const std::vector<unsigned char> &bytes_;
};

// Spreads the words into bytes, highest first, and takes the first byte as the length. A header
// that ends early, or a length larger than the bytes present, gives a shorter or empty string and
// no failure, because the loop and substr both clip.
std::string bcpl_at(const std::vector<uint32_t> &header, size_t first, size_t words) {
    std::string bytes;
    for (size_t w = first; w < first + words && w < header.size(); ++w) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(char((header[w] >> shift) & 0xff));
        }
    }
    if (bytes.empty()) {
        return {};
    }
    size_t length = (unsigned char)bytes[0];
    return bytes.substr(1, length);
}

bool check_counts(const tfm_counts &c, size_t words, std::string &error) {
    if (c.lf < 0 || size_t(c.lf) != words) {
        error = "file length word " + std::to_string(c.lf) + " but " + std::to_string(words) +
                " words present";
        return false;
    }
    if (c.lh < 2) {
        error = "header shorter than 2 words";
        return false;
    }
    // bc = ec + 1 is the empty range: bc 1 with ec 0 means no characters.
    if (c.bc > c.ec + 1 || c.ec > 255) {
        error = "bad character range";
        return false;
    }
    // Each dimension table needs its zero entry, which read_table looks at as out[0]. The upper
    // limits are what the char_info fields can index: 8 bits of width, 4 of height, 4 of depth and
    // 6 of italic.
    if (c.nw < 1 || c.nh < 1 || c.nd < 1 || c.ni < 1 || c.nw > 256 || c.nh > 16 || c.nd > 16 ||
        c.ni > 64 || c.ne > 256) {
        error = "table size out of range";
        return false;
    }
    // The 6 stands for the words that hold the counts themselves. No section has a negative length
    // here, so a sum equal to the words present keeps read_body inside the file.
    int sum = 6 + c.lh + (c.ec - c.bc + 1) + c.nw + c.nh + c.nd + c.ni + c.nl + c.nk + c.ne + c.np;
    if (sum != c.lf) {
        error = "counts add up to " + std::to_string(sum) + " words, not " + std::to_string(c.lf);
        return false;
    }
    return true;
}

// Appends to `out` and moves `at` past the table, so the next call in read_body starts at the next
// one.
bool read_table(const word_source &src, size_t &at, int count, bool zero_first,
                std::vector<int32_t> &out, const char *what, std::string &error) {
    for (int i = 0; i < count; ++i) {
        int32_t value = int32_t(src.word(at++));
        if (value >= kFixLimit || value <= -kFixLimit) {
            error = std::string(what) + " entry " + std::to_string(i) + " is 16.0 or more";
            return false;
        }
        out.push_back(value);
    }
    if (zero_first && out[0] != 0) {
        error = std::string(what) + " entry 0 is not zero";
        return false;
    }
    return true;
}

// For example, 0x05210D41 splits into width 5, height 2, depth 1, italic 3, tag 1 and remainder
// 65.
bool decode_char(uint32_t word, const tfm_counts &c, tfm_char &ch, std::string &error) {
    ch.width_index = int(word >> 24);
    ch.height_index = int(word >> 20 & 0xf);
    ch.depth_index = int(word >> 16 & 0xf);
    ch.italic_index = int(word >> 10 & 0x3f);
    ch.tag = int(word >> 8 & 3);
    ch.remainder = int(word & 0xff);
    // Width index 0 marks a missing character, which is what has_char tests, so no other field may
    // be set with it.
    if (ch.width_index == 0 && word != 0) {
        error = "missing character with nonzero char_info";
        return false;
    }
    if (ch.width_index >= c.nw || ch.height_index >= c.nh || ch.depth_index >= c.nd ||
        ch.italic_index >= c.ni) {
        error = "char_info index beyond its table";
        return false;
    }
    // program_of passes a tag 1 remainder straight to ligkern_at, so it is bounded here; tag 3
    // points into the extensible recipes.
    if ((ch.tag == 1 && ch.remainder >= c.nl) || (ch.tag == 3 && ch.remainder >= c.ne)) {
        error = "char_info remainder beyond its table";
        return false;
    }
    return true;
}

// Nothing in the file separates the sections: moving one of these reads would shift all that
// follow it.
bool read_body(const word_source &src, tfm_file &f, std::string &error) {
    const tfm_counts &c = f.counts;
    size_t at = 6;
    for (int i = 0; i < c.lh; ++i) {
        f.header.push_back(src.word(at++));
    }
    for (int code = c.bc; code <= c.ec; ++code) {
        tfm_char ch;
        if (!decode_char(src.word(at++), c, ch, error)) {
            return false;
        }
        f.chars.push_back(ch);
    }
    if (!read_table(src, at, c.nw, true, f.widths, "width", error) ||
        !read_table(src, at, c.nh, true, f.heights, "height", error) ||
        !read_table(src, at, c.nd, true, f.depths, "depth", error) ||
        !read_table(src, at, c.ni, true, f.italics, "italic", error)) {
        return false;
    }
    for (int i = 0; i < c.nl; ++i) {
        f.ligkern.push_back(src.word(at++));
    }
    if (!read_table(src, at, c.nk, false, f.kerns, "kern", error)) {
        return false;
    }
    for (int i = 0; i < c.ne; ++i) {
        f.exten.push_back(src.word(at++));
    }
    // The slant, parameter 1, is a pure number: TeX takes any value there.
    if (c.np > 0) {
        f.params.push_back(int32_t(src.word(at++)));
    }
    return read_table(src, at, c.np - (c.np > 0 ? 1 : 0), false, f.params, "parameter", error);
}

bool check_header(const tfm_file &f, std::string &error) {
    // As a fix_word, 1 << 20 is 1.0, and a value with the top bit set is negative.
    if (f.design_size() < (1u << 20) || f.design_size() >= 0x80000000u) {
        error = "design size below 1.0";
        return false;
    }
    // Words 2 to 11 hold 40 bytes, one for the length and 39 for the text.
    if (f.header.size() >= 12 && (f.header[2] >> 24) > 39) {
        error = "coding scheme longer than 39";
        return false;
    }
    if (f.header.size() >= 17 && (f.header[12] >> 24) > 19) {
        error = "font identifier longer than 19";
        return false;
    }
    return true;
}

}  // namespace

std::string tfm_file::coding_scheme() const {
    return bcpl_at(header, 2, 10);
}
std::string tfm_file::font_id() const {
    return bcpl_at(header, 12, 5);
}

std::optional<tfm_file> read_tfm_bytes(const std::vector<unsigned char> &bytes,
                                       std::string &error) {
    // The twelve counts alone take 24 bytes, and half reads them unchecked below.
    if (bytes.size() < 24 || bytes.size() % 4 != 0) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is no whole TFM";
        return std::nullopt;
    }
    word_source src(bytes);
    tfm_file f;
    tfm_counts &c = f.counts;
    // The order is that of the file: entry i is filled from half(i).
    int *fields[] = {&c.lf, &c.lh, &c.bc, &c.ec, &c.nw, &c.nh,
                     &c.nd, &c.ni, &c.nl, &c.nk, &c.ne, &c.np};
    for (size_t i = 0; i < 12; ++i) {
        *fields[i] = src.half(i);
    }
    if (!check_counts(c, bytes.size() / 4, error) || !read_body(src, f, error) ||
        !check_header(f, error)) {
        return std::nullopt;
    }
    return f;
}

std::optional<std::vector<unsigned char>> read_binary_file(const std::string &path,
                                                           std::string &error) {
    // C streams, not iostreams: the programs that check fonts would otherwise carry the
    // whole locale machinery, and pay for it at every start.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 at the end of the file and on an error alike; without this test a partial
    // read would pass for the whole file.
    if (std::ferror(in.get())) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

// For example, 0x80698005 is skip 128, next 105, op 128 and remainder 5: a last instruction that
// kerns by kerns[5].
ligkern_step tfm_file::ligkern_at(size_t k) const {
    uint32_t w = ligkern.at(k);
    return {int(w >> 24), int(w >> 16 & 0xff), int(w >> 8 & 0xff), int(w & 0xff)};
}

// The range test has to come first: it keeps the index into chars, which starts at bc, within
// bounds.
bool tfm_file::has_char(int code) const {
    return code >= counts.bc && code <= counts.ec &&
           chars[size_t(code - counts.bc)].width_index != 0;
}

std::optional<tfm_file> read_tfm_path(const std::string &path, std::string &error) {
    std::optional<std::vector<unsigned char>> bytes = read_binary_file(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    return read_tfm_bytes(*bytes, error);
}

// The reverse of word_source::word: 0x00010203 becomes the bytes 0, 1, 2, 3.
std::vector<unsigned char> bytes_of_words(const std::vector<uint32_t> &words) {
    std::vector<unsigned char> bytes;
    for (uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back((unsigned char)(w >> shift));
        }
    }
    return bytes;
}

}  // namespace metrix
