/*
 * Checks the allocation functions and the string helpers built for callers that own the result.
 * Ordinary results go into a unique_ptr that releases them with free, so a failing assertion leaks
 * nothing. Running out of memory is tested in death tests: the child process lowers its own
 * address space limit, asks for more than that, and must end with the expected status and message.
 * The limit dies with the child, so the other tests are not affected.
 */
#include "trove/alloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "resource_limits.h"
#include "runtime_fixture.h"

// Exhaustion must reach the library's own handling, not the sanitizer's report.
// The sanitizer runtime is a shared library: it sees the setting only when it is exported.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() {
    // With this option, a request the sanitizer can't serve returns null, as plain malloc does.
    // The runtime finds the function by this exact name, hence the C linkage.
    return "allocator_may_return_null=1";
}

namespace trove {
namespace {

using runtime_fixture::exact;

// The storage comes from the malloc family, so unique_ptr's usual delete would not match it.
struct freer {
    void operator()(void *p) const { std::free(p); }
};
using owned = std::unique_ptr<char, freer>;

// Far more than the address space left to the process once the limit below applies.
constexpr unsigned huge_request = 3u << 30;

// Leaves the process room for its own work but not for huge_request.
void limit_address_space() {
    // 256 MiB, a twelfth of huge_request.
    test_support::limit_address_space(256u << 20);
}

TEST(Allocation, ZeroBytesGiveOneUsableByte) {
    // Plain malloc may return null for zero bytes; xmalloc must not.
    owned p(static_cast<char *>(xmalloc(0)));
    ASSERT_NE(p, nullptr);
    p.get()[0] = 'x';
    EXPECT_EQ(p.get()[0], 'x');
}

TEST(Allocation, ReallocationOfNothingAllocatesAndKeepsContents) {
    char *p = static_cast<char *>(xrealloc(nullptr, 4));
    std::memcpy(p, "abc", 4);
    p = static_cast<char *>(xrealloc(p, 4000));
    // Ownership is taken only now, because the second xrealloc may have moved the block and freed
    // the old address.
    owned held(p);
    EXPECT_STREQ(held.get(), "abc");
}

TEST(AllocationDeathTest, ExhaustedAllocationExitsWith75) {
    if (!test_support::resource_limits) {
        GTEST_SKIP() << test_support::no_resource_limits;
    }
    EXPECT_EXIT(
        {
            limit_address_space();
            xmalloc(huge_request);
        },
        testing::ExitedWithCode(75),
        exact("fatal: memory exhausted (xmalloc of 3221225472 bytes).\n"));
}

TEST(AllocationDeathTest, ExhaustedReallocationExitsWith66) {
    if (!test_support::resource_limits) {
        GTEST_SKIP() << test_support::no_resource_limits;
    }
    EXPECT_EXIT(
        {
            void *p = xmalloc(16);
            limit_address_space();
            xrealloc(p, huge_request);
        },
        testing::ExitedWithCode(66),
        exact("fatal: memory exhausted (realloc of 3221225472 bytes).\n"));
}

TEST(StringCopies, CopyIsFreshStorage) {
    const char text[] = "texmf";
    owned copy(xstrdup(text));
    EXPECT_STREQ(copy.get(), "texmf");
    EXPECT_NE(copy.get(), text);
}

TEST(StringCopies, ConcatenationsJoinInOrder) {
    // The temporary owner lives until the whole statement ends, so the pointer stays valid during
    // the comparison.
    EXPECT_STREQ(owned(concat2("ab", "cd")).get(), "abcd");
    EXPECT_STREQ(owned(concat2("", "")).get(), "");
    EXPECT_STREQ(owned(concat3("a", "", "c")).get(), "ac");
    EXPECT_STREQ(owned(concat3("dir", "/", "file")).get(), "dir/file");
    EXPECT_STREQ(owned(concat_all("a", nullptr)).get(), "a");
    // Only the null pointer ends the list; an empty string is just skipped over.
    EXPECT_STREQ(owned(concat_all("a", "b", "", "c", "de", nullptr)).get(), "abcde");
}

TEST(StringCopies, ConcatAllWithoutFirstReadsNothingElse) {
    // An unreadable address: touching it would crash the test.
    const char *poison = reinterpret_cast<const char *>(static_cast<uintptr_t>(1));
    EXPECT_EQ(concat_all(nullptr, poison, poison, nullptr), nullptr);
}

TEST(StringCopies, UppercaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(uppercase_copy("a/B-\xc3\xa9"), "A/B-\xc3\xa9");
    EXPECT_EQ(uppercase_copy(""), "");
    // "@", "[", "`" and "{" are the direct neighbours of the two letter ranges, where a bound
    // wrong by one would show.
    EXPECT_EQ(uppercase_copy("azAZ@[`{09"), "AZAZ@[`{09");
    std::string every_byte;
    for (int c = 1; c < 256; ++c) {
        every_byte += static_cast<char>(c);
    }
    const std::string upper = uppercase_copy(every_byte);
    ASSERT_EQ(upper.size(), every_byte.size());
    for (size_t i = 0; i < upper.size(); ++i) {
        // As a plain char, bytes from 128 up could be negative; unsigned, they compare and print
        // as 128 to 255.
        const auto c = static_cast<unsigned char>(every_byte[i]);
        const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : every_byte[i];
        EXPECT_EQ(upper[i], expected) << "byte " << int(c);
    }
}

TEST(StringCopies, UppercaseKeepsEmbeddedZeroBytes) {
    using namespace std::string_literals;
    // The s suffix keeps all three bytes; a plain literal would be cut at the zero when made into
    // a string.
    EXPECT_EQ(uppercase_copy("a\0b"s), "A\0B"s);
}

}  // namespace
}  // namespace trove
