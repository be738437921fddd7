/*
 * Checks that the TFM reader accepts a tiny well-formed font and refuses damaged copies of it with
 * a message. Each damaged case starts from the same word list, changed before it is turned into
 * bytes.
 */
#include "texfont/tfm_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metrix {
namespace {

// Words 0-5 pack two counts each, 6-7 are the header, 8 describes character 65, 9-10 are widths,
// 11-13 the single height, depth and italic entries. The tests below change words by these
// indexes.
std::vector<uint32_t> minimal_tfm() {
    // lf 6+2+1+2+1+1+1+0 = 14 words: lh 2, bc = ec = 65, nw 2, nh nd ni 1, np 0
    return {14u << 16 | 2,
            65u << 16 | 65,
            2u << 16 | 1,
            1u << 16 | 1,
            0,
            0,
            0,
            0x00A00000,
            1u << 24,
            0,
            1 << 20,
            0,
            0,
            0};
}

TEST(StrictTfmReader, AcceptsAMinimalFile) {
    std::string error;
    EXPECT_TRUE(read_tfm_bytes(bytes_of_words(minimal_tfm()), error).has_value()) << error;
}

TEST(StrictTfmReader, RejectsShortAndLyingFiles) {
    struct lie {
        const char *what;
        std::function<void(std::vector<uint32_t> &)> change;
    };
    // With nw 2 the valid width indexes are 0 and 1, so index 2 points past the table.
    for (const lie &l : std::vector<lie>{
             {"short", [](auto &w) { w.pop_back(); }},
             {"length word too large", [](auto &w) { w[0] = 15u << 16 | 2; }},
             {"counts do not add up", [](auto &w) { w[2] = 3u << 16 | 1; }},
             {"too many heights", [](auto &w) { w[2] = 2u << 16 | 17; }},
             {"index beyond table", [](auto &w) { w[8] = 2u << 24; }},
             {"nonzero first width", [](auto &w) { w[9] = 1; }},
             {"width of 16.0", [](auto &w) { w[10] = 16u << 20; }},
         }) {
        std::vector<uint32_t> words = minimal_tfm();
        l.change(words);
        std::string error;
        EXPECT_FALSE(read_tfm_bytes(bytes_of_words(words), error).has_value()) << l.what;
        EXPECT_FALSE(error.empty()) << l.what;
    }
    // Leaves 55 bytes, not a whole number of words, unlike the "short" case, which drops a full
    // word.
    std::vector<unsigned char> bytes = bytes_of_words(minimal_tfm());
    bytes.pop_back();
    std::string error;
    EXPECT_FALSE(read_tfm_bytes(bytes, error).has_value());
}

}  // namespace
}  // namespace metrix
