// The line reader and tokenizer on inputs larger than the reader's block: lines and their ends
// across block boundaries, zero bytes, the length limit at a boundary, and tokens against a
// byte-by-byte reading of the same rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metrix/afm.h"
#include "metrix/model.h"
#include "metrix_in_helpers.h"

namespace {

using namespace metrix;
using metrix_in_test::run_in_child;
using test_support::stream_holding;

constexpr size_t block = size_t{1} << 16;  // the reader's block size

// The lines of `text` by the rule of the reader: CR, LF or CR LF end a line and stay with it;
// a line as shown ends at its first zero byte.
std::vector<std::string> expected_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        end = end == std::string::npos ? text.size() : end + 1;
        if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n')
            ++end;
        std::string line = text.substr(i, end - i);
        lines.push_back(line.substr(0, line.find('\0')));
        i = end;
    }
    return lines;
}

std::vector<std::string> read_lines(const std::string &text) {
    reset_model();
    set_input(stream_holding(text));
    std::vector<std::string> lines;
    while (read_line())
        lines.push_back(line_record);
    std::fclose(input_stream);
    set_input(nullptr);
    return lines;
}

// Filler lines of 40 bytes up to `offset`, then `tail`.
std::string at_offset(size_t offset, const std::string &tail) {
    std::string text;
    while (text.size() + 40 <= offset)
        text += std::string(39, 'x') + "\n";
    text += std::string(offset - text.size(), 'y');
    return text + tail;
}

TEST(AfmLinesAcrossBlocks, LineEndsAndZeroBytesAreFoundWhereverTheBlocksEnd) {
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"CR LF split by the boundary", at_offset(block - 1, "\r\nnext\n")},
        {"CR last of a block, then text", at_offset(block - 1, "\rnext\n")},
        {"LF first of a block", at_offset(block, "\nnext\n")},
        {"zero byte across the boundary", at_offset(block - 3, "ab\0cd\nnext\n")},
        {"zero byte first of a block", at_offset(block, std::string("\0z\n", 3) + "next\n")},
        {"254 characters over the boundary",
         at_offset(block - 100, "\n" + std::string(254, 'z') + "\r\nafter\r\n")},
        {"carriage returns in every block",
         [] {
             std::string text;
             for (int i = 0; text.size() < 3 * block; ++i)
                 text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r" : "\r\n");
             return text;
         }()},
        {"last line without end", at_offset(2 * block + 7, "end")},
    };
    for (const auto &c : cases) {
        std::vector<std::string> lines = read_lines(c.text);
        EXPECT_EQ(lines, expected_lines(c.text)) << c.what;
    }
}

TEST(AfmLinesAcrossBlocks, LengthLimitHoldsAtABoundary) {
    struct {
        size_t characters;
        bool accepted;
    } cases[] = {{254, true}, {255, false}};
    for (const auto &c : cases) {
        // The line starts 100 bytes before the block ends, after a line of its own.
        std::string text = at_offset(block - 120, std::string(19, 'p') + "\n") +
                           std::string(c.characters, 'q') + "\nrest\n";
        auto result = run_in_child([&] {
            set_input(stream_holding(text));
            while (read_line()) {
            }
        });
        if (c.accepted) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "! input line too long; perhaps input file is malformed?\n" +
                                      std::string((block - 120) % 40, 'y') + std::string(19, 'p') +
                                      "\n\n^\n");
        }
    }
}

TEST(AfmLinesAcrossBlocks, ANewStreamIsReadFromItsStartNotFromWhatWasReadAhead) {
    struct {
        const char *what;
        bool read_to_end;
    } cases[] = {{"first stream read in part", false}, {"first stream read to its end", true}};
    for (const auto &c : cases) {
        reset_model();
        set_input(stream_holding("first\nsecond\n"));
        while (read_line() && c.read_to_end) {
        }
        // The next stream may well get the address of the closed one, as an encoding file
        // opened after the AFM file does.
        std::fclose(input_stream);
        set_input(stream_holding("other\n"));
        ASSERT_TRUE(read_line()) << c.what;
        EXPECT_EQ(line_record, "other\n") << c.what;
        EXPECT_FALSE(read_line()) << c.what;
        std::fclose(input_stream);
    }
    // A stream put in place directly, while the old one is still open, is noticed as well.
    set_input(stream_holding("old\nold\n"));
    ASSERT_TRUE(read_line());
    std::FILE *old = input_stream;
    input_stream = stream_holding("new\n");
    ASSERT_TRUE(read_line());
    EXPECT_EQ(line_record, "new\n");
    std::fclose(old);
    std::fclose(input_stream);
    reset_model();
}

// The tokens of a line by the rule, one byte at a time.
std::vector<std::string> expected_tokens(const std::string &line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    auto separator = [&](size_t k) { return static_cast<signed char>(line[k]) <= 32; };
    while (i < line.size()) {
        size_t start = i;
        while (i < line.size() && !separator(i))
            ++i;
        tokens.push_back(line.substr(start, i - start));
        while (i < line.size() && separator(i))
            ++i;
    }
    return tokens;
}

TEST(AfmTokensByWords, EverySeparatorIsFoundAtEveryPlaceOfAWord) {
    // The bytes next to the limits of the rule: 0x20 and 0x80 separate, 0x21 and 0x7f do not.
    const std::string separators = std::string("\x20\x01\x1f\x80\xff\x09", 6);
    const std::string joined =
        "!~\x7f"
        "Az09";
    for (size_t length = 1; length <= 19; ++length) {
        for (char sep : separators) {
            std::string word;
            for (size_t k = 0; k < length; ++k)
                word += joined[k % joined.size()];
            std::string line = word + sep + "b" + sep + sep + word.substr(0, length / 2 + 1);
            reset_model();
            set_line(line);
            std::vector<std::string> tokens;
            while (line_buffer[static_cast<size_t>(scan_pos)] != '\0')
                tokens.emplace_back(next_token());
            EXPECT_EQ(tokens, expected_tokens(line)) << length << " " << int(sep);
        }
    }
    reset_model();
}

TEST(AfmTokensByWords, ALineOfTheFullLengthIsOneToken) {
    reset_model();
    set_input(stream_holding(std::string(254, 'n') + "\n"));
    ASSERT_TRUE(read_line());
    EXPECT_EQ(next_token(), std::string(254, 'n'));
    EXPECT_EQ(next_token(), "");
    std::fclose(input_stream);
    reset_model();
}

}  // namespace
