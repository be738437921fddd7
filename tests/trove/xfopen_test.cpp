#include "trove/xfopen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "failing_writes.h"
#include "files.h"
#include "runtime_fixture.h"
#include "scoped.h"
#include "scratch_stream.h"
#include "trove/messages.h"

namespace trove {
namespace {

using runtime_fixture::exact;

// Every line read_text_line gives for a stream holding content, up to its end, reading in
// blocks of `block` bytes (0: as the reader chooses).
std::vector<std::string> lines_of(std::FILE *f, std::size_t block) {
    line_reader reader(f, block);
    std::vector<std::string> lines;
    while (const auto line = read_text_line(reader)) {
        lines.emplace_back(*line);
    }
    EXPECT_EQ(read_text_line(reader), std::nullopt);
    std::fclose(f);
    return lines;
}

struct lines_case {
    std::string content;
    std::vector<std::string> expected;
};

class ReadTextLine : public testing::TestWithParam<lines_case> {};

// Blocks of every small size put each line break, a CR LF pair's two halves included, at
// the edge of a block somewhere; a stream of unknown size takes the reader's own choice.
TEST_P(ReadTextLine, SplitsAtEveryKindOfLineBreak) {
    const std::string &content = GetParam().content;
    for (std::size_t block : {0, 1, 2, 3, 5, 8}) {
        EXPECT_EQ(lines_of(test_support::stream_holding(content), block), GetParam().expected)
            << block;
    }
#ifndef _WIN32  // where no stream of unknown size is made as simply
    if (!content.empty()) {
        std::string copy = content;
        EXPECT_EQ(lines_of(fmemopen(copy.data(), copy.size(), "r"), 0), GetParam().expected);
    }
#endif
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextLine,
    testing::Values(lines_case{"x\r\ny\rz\n", {"x", "y", "z"}},
                    // A last line without a break is kept: the last definition of a texmf.cnf
                    // or the last entry of an ls-R written that way must not vanish.
                    lines_case{"x\ny", {"x", "y"}}, lines_case{"only", {"only"}},
                    lines_case{"x\r", {"x"}}, lines_case{"", {}}, lines_case{"\n", {""}},
                    lines_case{"a\n\nb\n", {"a", "", "b"}}, lines_case{"\r\r\n\n", {"", "", ""}},
                    lines_case{"\n\r", {"", ""}},
                    lines_case{std::string(200, 'q') + "\nend", {std::string(200, 'q'), "end"}},
                    // Longer than a first read of a stream of unknown size.
                    lines_case{std::string(100000, 'w') + "\r\nz", {std::string(100000, 'w'), "z"}},
                    lines_case{"x\r\n\r\n", {"x", ""}}, lines_case{"\r\n", {""}},
                    lines_case{"a\0b\n"s, {"a\0b"s}}, lines_case{"\xff\x80\n", {"\xff\x80"}}));

class XfopenTest : public testing::Test {
  protected:
    void SetUp() override { trv_invocation_name = "metrix"; }
    test_support::temp_tree dir;
};

TEST_F(XfopenTest, OpensAndClosesAnExistingFile) {
    const std::string name = dir.path("data.txt");
    test_support::write_file(name, "first\nsecond");
    std::FILE *f = xfopen(name.c_str(), "r");
    ASSERT_NE(f, nullptr);
    line_reader lines(f);
    EXPECT_EQ(read_text_line(lines), "first");
    EXPECT_EQ(read_text_line(lines), "second");
    xfclose(f, name.c_str());
}

TEST_F(XfopenTest, MissingFileEndsTheProgramWithTheSystemsText) {
    const std::string name = dir.path("absent.cnf");
    const test_support::run_result r = test_support::run_in_child([&] {
        xfopen(name.c_str(), "r");
        return 0;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "metrix: " + name + ": No such file or directory\n");
}

TEST_F(XfopenTest, FailedCloseEndsTheProgramWithTheGivenName) {
    const test_support::run_result r = test_support::run_in_child([&] {
        std::FILE *f = xfopen(failing_writes::target(dir.root()).c_str(), "w");
        failing_writes::doom(f);
        std::fputs("pending", f);
        xfclose(f, "the-log");
        return 0;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("metrix: the-log: ") + failing_writes::system_text + "\n");
}

TEST(XfopenDeathTest, RequiredArgumentsAreChecked) {
    EXPECT_DEATH(xfopen(nullptr, "r"), exact("xfopen: assertion failed: filename && mode\n"));
    EXPECT_DEATH(xfopen("name", nullptr), exact("xfopen: assertion failed: filename && mode\n"));
    EXPECT_DEATH(xfclose(nullptr, "name"), exact("xfopen: assertion failed: f\n"));
}

}  // namespace
}  // namespace trove
