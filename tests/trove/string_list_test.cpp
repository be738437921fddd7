/*
 * Checks how a string_list stores pointers and how string_list_cross combines two lists. Tests
 * that add to a bare list use stack arrays, so an element's address shows whether it was copied
 * and releasing the list must leave the strings alone. The cross tests use owned_list instead,
 * whose destructor frees every string, so whatever the cross leaves in the target has to be
 * freeable memory that no other list owns.
 */
#include "trove/string_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "trove/alloc.h"

namespace trove {
namespace {

// Copies the text out so that lists compare by value. Every item must be non-null, so a list with
// a null end marker cannot be passed.
std::vector<std::string> contents(const string_list &list) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < list.length; ++i) {
        result.emplace_back(list.items[i]);
    }
    return result;
}

// A list that owns copies of its strings and releases them with itself.
class owned_list {
  public:
    explicit owned_list(const std::vector<std::string> &items) {
        for (const auto &s : items) {
            string_list_add(&list, xstrdup(s.c_str()));
        }
    }
    // A copied owner would free the same strings a second time.
    owned_list(const owned_list &) = delete;
    owned_list &operator=(const owned_list &) = delete;
    ~owned_list() {
        // The strings go first, because releasing the list gives up the array that leads to them.
        for (uint32_t i = 0; i < list.length; ++i) {
            std::free(list.items[i]);
        }
        string_list_release(&list);
    }
    string_list list = string_list_init();
};

TEST(StringList, StartsEmptyWithoutArray) {
    const string_list list = string_list_init();
    EXPECT_EQ(list.length, 0u);
    EXPECT_EQ(list.items, nullptr);
}

// The comparisons are of char pointers, so they check addresses and not text.
TEST(StringList, AddKeepsPointersInOrderWithoutCopying) {
    char a[] = "a", b[] = "b", c[] = "c";
    string_list list = string_list_init();
    string_list_add(&list, a);
    string_list_add(&list, b);
    string_list_add(&list, c);
    ASSERT_EQ(list.length, 3u);
    EXPECT_EQ(list.items[0], a);
    EXPECT_EQ(list.items[1], b);
    EXPECT_EQ(list.items[2], c);
    string_list_release(&list);
    EXPECT_EQ(list.items, nullptr);
}

TEST(StringList, AddTakesANullEndMarkerAsAnElement) {
    char a[] = "a";
    string_list list = string_list_init();
    string_list_add(&list, a);
    string_list_add(&list, nullptr);
    ASSERT_EQ(list.length, 2u);
    EXPECT_EQ(list.items[1], nullptr);
    string_list_release(&list);
}

TEST(StringList, AppendAllSharesTheStrings) {
    char a[] = "a", b[] = "b", c[] = "c";
    string_list target = string_list_init();
    string_list more = string_list_init();
    string_list_add(&target, a);
    string_list_add(&more, b);
    string_list_add(&more, c);
    string_list_append_all(&target, &more);
    ASSERT_EQ(target.length, 3u);
    EXPECT_EQ(target.items[1], b);
    EXPECT_EQ(target.items[2], c);
    EXPECT_EQ(more.length, 2u);
    string_list_release(&target);
    string_list_release(&more);
}

struct cross_case {
    std::vector<std::string> target, more, expected;
};

class StringListCross : public testing::TestWithParam<cross_case> {};

// Also checks that the second operand comes out unchanged.
TEST_P(StringListCross, JoinsEveryPairWithMoreVaryingSlowest) {
    owned_list target(GetParam().target);
    owned_list more(GetParam().more);
    string_list_cross(&target.list, &more.list);
    EXPECT_EQ(contents(target.list), GetParam().expected);
    EXPECT_EQ(contents(more.list), GetParam().more);
}

// With two targets, item i joined with suffix j lands at i + 2*j, hence a1, b1, a2, b2. An empty
// side yields the other list, not an empty product.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringListCross,
    testing::Values(cross_case{{"a", "b"}, {"1", "2"}, {"a1", "b1", "a2", "b2"}},
                    cross_case{{"x"}, {"a", "b"}, {"xa", "xb"}},
                    cross_case{{}, {"a", "b"}, {"a", "b"}}, cross_case{{"x"}, {}, {"x"}},
                    cross_case{{}, {}, {}},
                    cross_case{{"", "p/"}, {"", "q"}, {"", "p/", "q", "p/q"}}));

// Shared pointers would be freed by both owners.
TEST(StringList, CrossIntoEmptyTargetMakesCopies) {
    owned_list target({});
    owned_list more({"a", "b"});
    string_list_cross(&target.list, &more.list);
    ASSERT_EQ(target.list.length, 2u);
    EXPECT_NE(target.list.items[0], more.list.items[0]);
    EXPECT_NE(target.list.items[1], more.list.items[1]);
}

TEST(StringList, CrossWithEmptyMoreLeavesTargetUntouched) {
    owned_list target({"x"});
    char *const before = target.list.items[0];
    owned_list more({});
    string_list_cross(&target.list, &more.list);
    ASSERT_EQ(target.list.length, 1u);
    EXPECT_EQ(target.list.items[0], before);
}

}  // namespace
}  // namespace trove
