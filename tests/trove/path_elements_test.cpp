/*
 * Checks how path_element_cursor splits a search path: a helper drains a cursor into a vector, a
 * table of paths pins the splitting rules, and separate tests cover exhaustion, nested cursors and
 * the lifetime of the text. A null return ends the iteration, so an empty element has to come back
 * as an empty string.
 */
#include "trove/path_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trove {
namespace {

std::vector<std::string> elements(const std::string &path) {
    path_element_cursor cursor(path);
    std::vector<std::string> result;
    while (const char *e = cursor.next_path_element()) {
        result.emplace_back(e);
    }
    return result;
}

struct split_case {
    std::string path;
    std::vector<std::string> expected;
};

class PathElements : public testing::TestWithParam<split_case> {};

TEST_P(PathElements, SplitAtSemicolonsOutsideBraces) {
    EXPECT_EQ(elements(GetParam().path), GetParam().expected);
}

// The expected values fit a signed count of braces, with a split only where the count is zero. In
// "a};b" the count is -1 at the semicolon, so the path stays whole; in "a}{;b" it is back at 0 and
// the path splits. An unclosed brace keeps the rest together.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathElements,
    testing::Values(split_case{"a;{b;c};d", {"a", "{b;c}", "d"}},
                    split_case{"a;;b", {"a", "", "b"}}, split_case{"a;", {"a", ""}},
                    split_case{"", {""}}, split_case{";", {"", ""}}, split_case{"{a;b}", {"{a;b}"}},
                    split_case{"a};b", {"a};b"}}, split_case{"a}{;b", {"a}{", "b"}},
                    split_case{"{a;{b;c}};d", {"{a;{b;c}}", "d"}}, split_case{"{a;b", {"{a;b"}},
                    split_case{"!!/usr/share//;.;$HOME/texmf",
                               {"!!/usr/share//", ".", "$HOME/texmf"}}));

TEST(PathElementCursor, ReturnsNothingOnceExhausted) {
    path_element_cursor cursor("a");
    EXPECT_STREQ(cursor.next_path_element(), "a");
    EXPECT_EQ(cursor.next_path_element(), nullptr);
    EXPECT_EQ(cursor.next_path_element(), nullptr);
}

TEST(PathElementCursor, NestedIterationsStayIndependent) {
    path_element_cursor outer("a;b");
    std::vector<std::string> seen;
    while (const char *o = outer.next_path_element()) {
        const std::string kept = o;
        path_element_cursor inner("1;2");
        // If cursors shared one position, as strtok calls do, this loop would use up the outer
        // path after "a".
        while (const char *i = inner.next_path_element()) {
            seen.push_back(kept + i);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
}

TEST(PathElementCursor, OwnsItsTextBeyondTheCallersString) {
    auto cursor = [] {
        std::string temporary = "long-element-name;x";
        // The string dies with the lambda, so a cursor holding just a pointer to it would dangle.
        return path_element_cursor(temporary);
    }();
    EXPECT_STREQ(cursor.next_path_element(), "long-element-name");
    EXPECT_STREQ(cursor.next_path_element(), "x");
}

}  // namespace
}  // namespace trove
