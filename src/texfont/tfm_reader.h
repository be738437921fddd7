// A strict reader of TFM files: it believes nothing the file says about
// itself until the lengths, counts and table sizes agree with each other and with the
// number of bytes actually present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace metrix {

struct tfm_counts {
    int lf = 0, lh = 0, bc = 0, ec = 0, nw = 0, nh = 0, nd = 0, ni = 0, nl = 0, nk = 0, ne = 0,
        np = 0;
};

struct tfm_char {
    int width_index = 0, height_index = 0, depth_index = 0, italic_index = 0, tag = 0,
        remainder = 0;
};

/// One lig/kern instruction, its four bytes.
struct ligkern_step {
    int skip = 0, next = 0, op = 0, remainder = 0;
    /// Where op and remainder send a program: the instruction that a skip above 128 (the
    /// boundary's 255 too) points to.
    size_t restart() const { return size_t(op) * 256 + size_t(remainder); }
    /// The index into the kern table of a kern (op 128 and above).
    size_t kern_index() const { return size_t(op - 128) * 256 + size_t(remainder); }
};

struct tfm_file {
    tfm_counts counts;
    std::vector<uint32_t> header;
    std::vector<tfm_char> chars;  // bc..ec
    std::vector<int32_t> widths, heights, depths, italics, params;
    std::vector<uint32_t> ligkern;  // the lig/kern instructions as read
    std::vector<int32_t> kerns;
    std::vector<uint32_t> exten;  // the extensible recipes: top, mid, bot, rep bytes
    /// Instruction k of the lig/kern array, which must hold it.
    ligkern_step ligkern_at(size_t k) const;
    /// Whether the font has character `code`: within bc..ec, of a nonzero width index.
    bool has_char(int code) const;
    uint32_t checksum() const { return header.at(0); }
    uint32_t design_size() const { return header.at(1); }
    std::string coding_scheme() const;  // header words 2-11
    std::string font_id() const;        // header words 12-16
};

/// Parses `bytes`; on failure returns none and sets `error` to the reason.
std::optional<tfm_file> read_tfm_bytes(const std::vector<unsigned char> &bytes, std::string &error);
std::optional<tfm_file> read_tfm_path(const std::string &path, std::string &error);

/// The whole file as bytes; none, with `error` set, when it cannot be opened.
std::optional<std::vector<unsigned char>> read_binary_file(const std::string &path,
                                                           std::string &error);

/// Builds the bytes of a file from words, big-endian.
std::vector<unsigned char> bytes_of_words(const std::vector<uint32_t> &words);

}  // namespace metrix
