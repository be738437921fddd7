/*
 * Checks a growable character buffer that is used in two ways: as a terminated string, whose
 * length includes the closing zero, and as plain bytes, whose length is just what was appended.
 * Capacity is checked along with the contents, because appending grows it in steps of 75. The last
 * tests expect the process to die when a precondition is broken.
 */
#include "trove/fn.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime_fixture.h"

namespace trove {
namespace {

using runtime_fixture::exact;

// Releases the buffer's storage at scope exit when it has any.
struct held_buffer {
    fn_buffer f = fn_buffer_init();
    held_buffer() = default;
    explicit held_buffer(fn_buffer from) : f(from) {}
    // Not copyable, as two holders of one buffer would both release its storage.
    held_buffer(const held_buffer &) = delete;
    held_buffer &operator=(const held_buffer &) = delete;
    ~held_buffer() {
        // Releasing a buffer that has no storage fails an assertion, so an untouched one is left
        // alone.
        if (FN_STRING(f) != nullptr) {
            fn_buffer_release(&f);
        }
    }
};

TEST(FnBuffer, StartsWithoutStorage) {
    const fn_buffer f = fn_buffer_init();
    EXPECT_EQ(FN_STRING(f), nullptr);
    EXPECT_EQ(f.capacity, 0u);
    EXPECT_EQ(FN_LENGTH(f), 0u);
}

// `length' counts the closing zero, so `ab' has 3. The first allocation is at least 75 and
// otherwise exactly what is needed: 74 characters and the zero fit in 75, while 75 characters get
// 76 and not a further step.
struct from_case {
    std::string text;
    uint32_t n;
    std::string held;
    uint32_t length, capacity;
};

class FnBufferFrom : public testing::TestWithParam<from_case> {};

TEST_P(FnBufferFrom, HoldsTheTerminatedPrefix) {
    const from_case &c = GetParam();
    held_buffer b(fn_buffer_from(c.text.c_str(), c.n));
    EXPECT_EQ(std::string(FN_STRING(b.f)), c.held);
    EXPECT_EQ(FN_LENGTH(b.f), c.length);
    EXPECT_EQ(b.f.capacity, c.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FnBufferFrom,
    testing::Values(from_case{"abc", 2, "ab", 3, 75}, from_case{"", 0, "", 1, 75},
                    from_case{std::string(74, 'x'), 74, std::string(74, 'x'), 75, 75},
                    from_case{std::string(75, 'x'), 75, std::string(75, 'x'), 76, 76},
                    from_case{std::string(80, 'y'), 80, std::string(80, 'y'), 81, 81}));

TEST(FnBuffer, AddStringExtendsAndTruncateCutsBack) {
    held_buffer b(fn_buffer_from("dir/", 4));
    ASSERT_EQ(FN_LENGTH(b.f), 5u);
    // The new text overwrites the old closing zero, hence 5 + 3 = 8 and not 9.
    fn_buffer_add_string(&b.f, "sub");
    EXPECT_STREQ(FN_STRING(b.f), "dir/sub");
    EXPECT_EQ(FN_LENGTH(b.f), 8u);
    // Keeps 4 characters and closes them with a zero, so the length is 5. The next append shows
    // that it continues from there.
    fn_buffer_truncate(&b.f, 4);
    EXPECT_STREQ(FN_STRING(b.f), "dir/");
    EXPECT_EQ(FN_LENGTH(b.f), 5u);
    fn_buffer_add_string(&b.f, "other");
    EXPECT_STREQ(FN_STRING(b.f), "dir/other");
}

TEST(FnBuffer, AddStringBeyondCapacityGrowsInSteps) {
    held_buffer b(fn_buffer_from("", 0));
    const std::string long_text(200, 'z');
    fn_buffer_add_string(&b.f, long_text.c_str());
    EXPECT_EQ(std::string(FN_STRING(b.f)), long_text);
    EXPECT_EQ(FN_LENGTH(b.f), 201u);
    // 1 + 200 = 201 bytes are needed, and 75 grows through 150 to 225.
    EXPECT_EQ(b.f.capacity, 225u);
}

TEST(FnBuffer, CharacterModeCountsOnlyWhatWasAppended) {
    held_buffer b;
    for (int i = 0; i < 75; ++i) {
        fn_buffer_add_char(&b.f, 'a');
    }
    EXPECT_EQ(FN_LENGTH(b.f), 75u);
    EXPECT_EQ(b.f.capacity, 75u);
    fn_buffer_add(&b.f, "bcd", 3);
    // Appending characters adds no terminator, so one is put in by hand before the buffer is read
    // as a C string. It is the 79th byte.
    fn_buffer_add_char(&b.f, '\0');
    EXPECT_EQ(FN_LENGTH(b.f), 79u);
    EXPECT_EQ(b.f.capacity, 150u);
    EXPECT_EQ(std::string(FN_STRING(b.f)), std::string(75, 'a') + "bcd");
}

TEST(FnBuffer, AddCopiesExactlyNBytesIncludingZeros) {
    held_buffer b;
    fn_buffer_add(&b.f, "a\0b", 3);
    ASSERT_EQ(FN_LENGTH(b.f), 3u);
    // The length is given explicitly, because a plain C string would end at the zero in the
    // middle.
    EXPECT_EQ(std::string(FN_STRING(b.f), 3), std::string("a\0b", 3));
}

// The request is for room beyond the current length. With 10 bytes held, 65 more fit in 75
// exactly, and 66 need 76 and so 150. Then 300 more need 310, which takes three steps, to 375.
TEST(FnBuffer, ReserveGrowsOnlyWhenNeeded) {
    held_buffer b;
    fn_buffer_reserve(&b.f, 0);
    EXPECT_EQ(FN_STRING(b.f), nullptr);
    EXPECT_EQ(b.f.capacity, 0u);
    fn_buffer_add(&b.f, "0123456789", 10);
    fn_buffer_reserve(&b.f, 65);
    EXPECT_EQ(b.f.capacity, 75u);
    fn_buffer_reserve(&b.f, 66);
    EXPECT_EQ(b.f.capacity, 150u);
    fn_buffer_reserve(&b.f, 300);
    EXPECT_EQ(b.f.capacity, 375u);
    EXPECT_EQ(std::string(FN_STRING(b.f), 10), "0123456789");
}

TEST(FnBuffer, ReleaseEmptiesTheBuffer) {
    // Not a held_buffer, since the test calls the release itself and then looks at the emptied
    // fields.
    fn_buffer f = fn_buffer_from("abc", 3);
    fn_buffer_release(&f);
    EXPECT_EQ(FN_STRING(f), nullptr);
    EXPECT_EQ(f.capacity, 0u);
    EXPECT_EQ(FN_LENGTH(f), 0u);
}

// `ab' has length 3 with its zero, and the position must be less than that, so 2 is the largest
// allowed and 3 fails.
TEST(FnBufferDeathTest, TruncateAtOrBeyondLengthIsAProgrammingError) {
    EXPECT_DEATH(
        {
            fn_buffer f = fn_buffer_from("ab", 2);
            fn_buffer_truncate(&f, 3);
        },
        exact("fn: assertion failed: FN_LENGTH (*f) > loc\n"));
}

TEST(FnBufferDeathTest, ReleaseWithoutStorageIsAProgrammingError) {
    EXPECT_DEATH(
        {
            fn_buffer f = fn_buffer_init();
            fn_buffer_release(&f);
        },
        exact("fn: assertion failed: FN_STRING (*f) != NULL\n"));
}

}  // namespace
}  // namespace trove
