// The shared tables inside one process: keys without case, values in insertion order, the
// traces and listings, the allocator's growth and the conditions that stop the program.
#include <fcntl.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#else
#include <windows.h>
#endif
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"
#include "platform/shared_block.h"
#include "scoped.h"
#include "skips.h"
#include "trove/hash.h"
#include "trove/messages.h"

namespace hash_table_tests {

using namespace trove;
using strings = std::vector<std::string>;

// The size in bytes of a newly made block: 8 MiB, or 800000 in hexadecimal, which is how the
// exhaustion message prints it. The growth tests count their doublings from here.
constexpr uint32_t start_size = 8388608;

// A name from unique_block_name keeps tests that run at the same time from attaching to each
// other's block.
std::string unique_name(const char *what) {
    return test_support::unique_block_name(what);
}

// Each base name stands for two objects, the block and the lock under the same name with "_lock"
// appended. Both have to go, or a later attach under that name would find a leftover.
void remove_objects(const std::string &base) {
    platform::remove_named_object(platform::user_object_name(base));
    platform::remove_named_object(platform::user_object_name(base + "_lock"));
}

// GoogleTest allows a single stderr capture at a time, so actions passed here must not call
// captured_stderr themselves. Expectations inside the action are fine, as several tests show.
std::string captured_stderr(const std::function<void()> &action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

/// A block name of this test's own, in the environment, with the library's names set; the
/// block and its lock are removed at the end.
class private_block_test : public testing::Test {
  protected:
    // Must run before anything attaches, since the variable decides which objects the library
    // opens. The two program names are fixed because they appear in the expected text:
    // trv_program_name as "test:" in traces, trv_invocation_name as "hash_table_test:" in fatal
    // messages.
    void use_block(const char *tag) {
        name_ = unique_name(tag);
        test_support::set_variable("TROVE_SHM_NAME", name_.c_str());
        trv_invocation_name = "hash_table_test";
        trv_program_name = "test";
        trv_debug = 0;
    }
    // Debugging goes off first so that the clean-up prints no trace after the test. The clean-up
    // also runs when a test has already cleaned up or has not attached at all. Removing the
    // objects by name afterwards covers those the library left behind, and unsetting the variable
    // keeps the name from reaching the next test.
    void TearDown() override {
        trv_debug = 0;
        hash_memory_cleanup();
        remove_objects(name_);
        test_support::set_variable("TROVE_SHM_NAME", std::nullopt);
    }
    std::string name_;
};

/// A block of this test's own, attached and past its initialisation.
class HashTables : public private_block_test {
  protected:
    // The init and done calls are a pair: the lock taken at the start of initialisation is held
    // until hash_memory_init_done. With both made here, the test starts with the lock free, so the
    // traces below show a full lock and release for each operation that needs one.
    void SetUp() override {
        use_block("tab");
        hash_lookup_numeric = false;
        hash_memory_init();
        hash_memory_init_done();
    }
};

// Insertion does not look for duplicates: the same key and value inserted twice gives two results.
// A key that is only a prefix of a stored one, such as "fo", finds nothing.
TEST_F(HashTables, KeysIgnoreCaseAndValuesKeepInsertionOrder) {
    hash_table table = hash_create(751, TRV_HASH_CNF);
    hash_insert(table, "Foo", "a");
    hash_insert(table, "foo", "b");
    hash_insert(table, "bar", "c");
    hash_insert(table, "bar", "c");
    EXPECT_EQ(hash_lookup(table, "FOO"), (strings{"a", "b"}));
    EXPECT_EQ(hash_lookup(table, "bar"), (strings{"c", "c"}));
    EXPECT_EQ(hash_lookup(table, "fo"), strings{});
}

// The bytes e9 and c9 are a lower and upper case pair in Latin-1, yet they must stay different
// keys. The letters "caf" still match "CAF", so folding depends on each byte and not on the
// locale.
TEST_F(HashTables, CaseIsFoldedForAsciiLettersOnly) {
    hash_table table = hash_create(751, TRV_HASH_CNF);
    hash_insert(table, "caf\xe9", "lower");
    EXPECT_EQ(hash_lookup(table, "CAF\xe9"), strings{"lower"});
    EXPECT_EQ(hash_lookup(table, "CAF\xc9"), strings{});
}

// With one bucket every key lands in the same chain, so the lookup has to compare keys and not
// just hashes. "two" sits between the two entries for "one" and must be skipped without ending the
// search.
TEST_F(HashTables, CollidingKeysShareABucketInOrder) {
    hash_table table = hash_create(1, TRV_HASH_ALIAS_DB);
    hash_insert(table, "one", "1");
    hash_insert(table, "two", "2");
    hash_insert(table, "ONE", "3");
    EXPECT_EQ(hash_lookup(table, "one"), (strings{"1", "3"}));
    EXPECT_EQ(hash_lookup(table, "two"), strings{"2"});
}

// One expected result of the hash function: the bucket that key falls in for a table of size
// buckets.
struct hash_case {
    uint32_t size;
    const char *key;
    uint32_t bucket;
};

class HashString : public HashTables, public testing::WithParamInterface<hash_case> {};

// The bucket numbers are fixed values because processes sharing a block must agree on them. A
// change to the function would make entries stored by one process invisible to another.
TEST_P(HashString, IsTheSharedFunction) {
    const hash_case &c = GetParam();
    // Derives a table number from 10 to 49 from the size, clear of the named tables used elsewhere
    // in these tests: size 751 gives 10 + 31 = 41, and 1000003 gives 13. Size 15991 also gives 41,
    // which does no harm since each case has a block of its own.
    hash_table table = hash_create(c.size, 10 + static_cast<int>(c.size % 40));
    EXPECT_EQ(hash_string(table, c.key), c.bucket);
}

// The values follow from doubling the running sum, adding the upper-cased byte and reducing by the
// table size. For "ab" that is 65, then 2 * 65 + 66 = 196. For "TEXMFCNF" the sum goes 84, 237,
// 562, 1201 % 751 = 450, 219, 505, 337 and ends at 744. Bytes count as unsigned, so e9 alone gives
// 233 and not a negative number.
INSTANTIATE_TEST_SUITE_P(Keys, HashString,
                         testing::Values(hash_case{751, "", 0}, hash_case{751, "a", 65},
                                         hash_case{751, "A", 65}, hash_case{751, "ab", 196},
                                         hash_case{751, "AB", 196}, hash_case{751, "TEXMFCNF", 744},
                                         hash_case{751, "texmfcnf", 744},
                                         hash_case{751, "\xe9", 233}, hash_case{751, "\xc9", 201},
                                         hash_case{15991, "cmr10.tfm", 3531},
                                         // Longer than the sum of its bytes fits in 62 bits.
                                         hash_case{15991,
                                                   "a-rather-long-file-name-of-seventy-characters-"
                                                   "or-so-to-pass-62-bits.tfm",
                                                   13994},
                                         hash_case{1000003, "f2499_42.tfm", 252537},
                                         hash_case{1, "x", 0}));

// The trace shows the key as the caller spelled it, not as stored, and joins the values with
// spaces. A miss prints "(nil)" so that it can be told from a key with an empty value. Only the
// hash flag is set, so no lock lines appear.
TEST_F(HashTables, LookupTracesValuesOrNil) {
    hash_table table = hash_create(751, TRV_HASH_CNF);
    hash_insert(table, "TEXMF", "/a");
    hash_insert(table, "texmf", "/b");
    trv_debug = TRV_DEBUG_HASH;
    EXPECT_EQ(captured_stderr([&] { hash_lookup(table, "TeXMF"); }),
              "trvdebug:hash_lookup(TeXMF) => /a /b\n");
    EXPECT_EQ(captured_stderr([&] { EXPECT_TRUE(hash_lookup(table, "none").empty()); }),
              "trvdebug:hash_lookup(none) => (nil)\n");
}

// The flag is a global that changes how the trace prints values. It is put back at the end here,
// and SetUp resets it too in case a test stops early.
TEST_F(HashTables, NumericLookupTracePrintsNumbers) {
    hash_table table = hash_create(457, TRV_HASH_LINKS);
    hash_insert(table, "/tex/fonts", "7");
    hash_insert(table, "/tex/fonts", "12");
    trv_debug = TRV_DEBUG_HASH;
    hash_lookup_numeric = true;
    EXPECT_EQ(captured_stderr([&] { hash_lookup(table, "/tex/fonts"); }),
              "trvdebug:hash_lookup(/tex/fonts) => 7 12\n");
    hash_lookup_numeric = false;
}

// The exact text proves that one insertion takes the lock once and gives it back before returning.
// A nested or missing release would change the lines.
TEST_F(HashTables, OperationsTraceEachLockAndRelease) {
    hash_table table = hash_create(751, TRV_HASH_CNF);
    trv_debug = TRV_DEBUG_SHM;
    EXPECT_EQ(captured_stderr([&] { hash_insert(table, "k", "v"); }),
              "trvdebug:test: Locking access to shared memory.\n"
              "trvdebug:test: Access to shared memory granted.\n"
              "trvdebug:test: Releasing access to shared memory.\n");
}

// A published table is read without the lock: its entries are linked whole and never move.
TEST_F(HashTables, LookupsOfAPublishedTableTakeNoLock) {
    // Both flags are on, so any use of the lock would add lines to the trace. The single lookup
    // line is the proof that none was taken.
    hash_table table = hash_create(751, TRV_HASH_CNF);
    hash_insert(table, "k", "v");
    trv_debug = TRV_DEBUG_SHM | TRV_DEBUG_HASH;
    EXPECT_EQ(captured_stderr([&] { EXPECT_EQ(hash_lookup(table, "K"), strings{"v"}); }),
              "trvdebug:hash_lookup(K) => v\n");
}

// A table this process is filling is its own until published: its lookups take the lock.
TEST_F(HashTables, LookupsOfATableBeingFilledTakeTheLock) {
    // The trace is kept in a variable and checked after the fill, so that the flag is on only
    // around the lookup and the lines of the insertion and of the publishing stay out of it.
    std::string trace;
    hash_create_filled(751, TRV_HASH_CNF, [&](hash_table t) {
        hash_insert(t, "k", "v");
        trv_debug = TRV_DEBUG_SHM;
        trace = captured_stderr([&] { EXPECT_EQ(hash_lookup(t, "k"), strings{"v"}); });
        trv_debug = 0;
    });
    EXPECT_NE(trace.find("trvdebug:test: Locking access to shared memory.\n"), std::string::npos)
        << trace;
}

// The "creating" line stands between the grant and the release, which shows that the table is made
// while the lock is held. Two processes asking for the same number therefore cannot both create
// it.
TEST_F(HashTables, CreationTracesUnderTheLock) {
    trv_debug = TRV_DEBUG_SHM;
    EXPECT_EQ(captured_stderr([&] { hash_create(1007, TRV_HASH_URL_FILES); }),
              "trvdebug:test: Locking access to shared memory.\n"
              "trvdebug:test: Access to shared memory granted.\n"
              "trvdebug:Hash: creating 6 of size 1007\n"
              "trvdebug:test: Releasing access to shared memory.\n");
}

// The empty trace shows that an existing table is found before any locking. The handle returned
// refers to the same table, entries included, and not to a fresh one.
TEST_F(HashTables, CreatingAnExistingTableReturnsItWithoutLocking) {
    hash_table first = hash_create(751, TRV_HASH_CNF);
    hash_insert(first, "k", "v");
    trv_debug = TRV_DEBUG_SHM;
    hash_table again;
    EXPECT_EQ(captured_stderr([&] { again = hash_create(751, TRV_HASH_CNF); }), "");
    trv_debug = 0;
    EXPECT_EQ(again.number, TRV_HASH_CNF);
    EXPECT_EQ(hash_lookup(again, "k"), strings{"v"});
}

// The size decides the bucket of every key, so using an existing table with a different bucket
// count would look in the wrong chains. The program stops instead.
TEST_F(HashTables, CreatingAnExistingTableWithAnotherSizeStops) {
    hash_create(751, TRV_HASH_CNF);
    EXPECT_DEATH(hash_create(752, TRV_HASH_CNF),
                 "^win32hash: assertion failed: size == ret->size\n$");
}

// A handle converts to false when its table does not exist. Creating one table leaves the others
// absent, as the last lookup of number 5 checks.
TEST_F(HashTables, GetTableTellsWhetherItWasCreated) {
    EXPECT_FALSE(hash_get_table(TRV_HASH_DB));
    hash_create(15991, TRV_HASH_DB);
    EXPECT_EQ(hash_get_table(TRV_HASH_DB).number, TRV_HASH_DB);
    EXPECT_FALSE(hash_get_table(5));
}

// During the fill the table can be reached only through the handle passed to the callback:
// hash_get_table still reports it absent while a lookup through the handle finds both values.
// Other users thus see either no table or a complete one.
TEST_F(HashTables, AFilledTableIsPublishedOnlyWhenItsFillEnds) {
    bool seen_while_filling = true;
    strings found_while_filling;
    hash_table filled = hash_create_filled(4001, TRV_HASH_FONTMAP, [&](hash_table table) {
        hash_insert(table, "alias", "first");
        hash_insert(table, "alias", "second");
        seen_while_filling = static_cast<bool>(hash_get_table(TRV_HASH_FONTMAP));
        found_while_filling = hash_lookup(table, "ALIAS");
    });
    EXPECT_FALSE(seen_while_filling);
    EXPECT_EQ(found_while_filling, (strings{"first", "second"}));
    EXPECT_EQ(hash_get_table(TRV_HASH_FONTMAP).number, TRV_HASH_FONTMAP);
    EXPECT_EQ(hash_lookup(filled, "alias"), (strings{"first", "second"}));
}

// The callback must not run for a table that exists, or each later caller would append its entries
// a second time.
TEST_F(HashTables, AFilledTableThatExistsIsReturnedWithoutFillingIt) {
    hash_insert(hash_create(4001, TRV_HASH_FONTMAP), "alias", "old");
    int fills = 0;
    hash_table again = hash_create_filled(4001, TRV_HASH_FONTMAP, [&](hash_table) { ++fills; });
    EXPECT_EQ(fills, 0);
    EXPECT_EQ(hash_lookup(again, "alias"), strings{"old"});
}

TEST_F(HashTables, AFillThatEndsTheProcessLeavesNoTableAndAFreeLock) {
    // The child ends by a fatal error in the middle of the fill, as a reader of a broken
    // include file would; its at-exit clean-up runs.
    test_support::run_result died = test_support::run_in_child([] {
        // The exit comes after one insertion, so the table is half filled and unpublished when the
        // process ends.
        hash_create_filled(4001, TRV_HASH_FONTMAP, [](hash_table table) {
            hash_insert(table, "alias", "half");
            std::exit(1);
        });
        return 0;
    });
    EXPECT_EQ(died.status, 1);
    // The parent must not see the half-filled table. Creating it and inserting then has to succeed
    // without a word on stderr, which shows that the dead child left the lock usable.
    EXPECT_FALSE(hash_get_table(TRV_HASH_FONTMAP));
    EXPECT_EQ(captured_stderr([] { hash_insert(hash_create(4001, TRV_HASH_FONTMAP), "a", "b"); }),
              "");
}

// With no nonempty bucket the average chain is printed as 0.0, the case where dividing entries by
// nonempty buckets would divide by zero.
TEST_F(HashTables, PrintOfAnEmptyTableIsTheStatisticsLineOnly) {
    hash_table table = hash_create(751, TRV_HASH_CNF);
    EXPECT_EQ(captured_stderr([&] { hash_print(table, false); }),
              "751 buckets, 0 nonempty (0%); 0 entries, average chain 0.0.\n");
}

TEST_F(HashTables, PrintListsBucketsInIndexOrderAndChainsInInsertionOrder) {
    // Seven buckets make the layout easy to work out by hand: "a" and "h" meet in bucket 2 and "b"
    // sits alone in bucket 3. "b" goes in first so that index order differs from insertion order.
    // The summary has 2 * 100 / 7 = 28 percent, cut and not rounded, and 3 entries over 2 nonempty
    // buckets = 1.5.
    hash_table table = hash_create(7, TRV_HASH_ALIAS_DB);
    hash_insert(table, "b", "3");  // bucket 66 % 7 = 3
    hash_insert(table, "a", "1");  // bucket 65 % 7 = 2
    hash_insert(table, "h", "2");  // bucket 72 % 7 = 2
    EXPECT_EQ(captured_stderr([&] { hash_print(table, false); }),
              "   2 :2     a=>1 h=>2\n"
              "   3 :1     b=>3\n"
              "7 buckets, 2 nonempty (28%); 3 entries, average chain 1.5.\n");
    // With true as second argument the bucket lines are left out and the summary stays the same.
    EXPECT_EQ(captured_stderr([&] { hash_print(table, true); }),
              "7 buckets, 2 nonempty (28%); 3 entries, average chain 1.5.\n");
}

TEST_F(HashTables, PrintOfNoTablePrintsNothing) {
    EXPECT_EQ(captured_stderr([&] { hash_print(hash_table{}, false); }), "");
}

// Shared by the map tests, since record is a plain function and can keep no state of its own. Each
// test clears it before use.
std::vector<std::string> mapped;
void record(const char *key, const char *value) {
    mapped.push_back(std::string(key) + "=" + value);
}

// Entries come by bucket and, inside a bucket, by insertion: "h" and "a" share bucket 2 of 7 in
// that order, then "b" follows from bucket 3. The trace puts the value directly before the key, so
// "2h" is key "h" with value "2".
TEST_F(HashTables, MapVisitsEveryEntryAndTracesValueThenKey) {
    hash_table table = hash_create(7, TRV_HASH_URL_FILES);
    hash_insert(table, "h", "2");
    hash_insert(table, "a", "1");
    hash_insert(table, "b", "3");
    mapped.clear();
    trv_debug = TRV_DEBUG_HASH;
    EXPECT_EQ(captured_stderr([&] { hash_map(TRV_HASH_URL_FILES, record); }),
              "trvdebug:applying fn to 2h\n"
              "trvdebug:applying fn to 1a\n"
              "trvdebug:applying fn to 3b\n");
    EXPECT_EQ(mapped, (strings{"h=2", "a=1", "b=3"}));
}

// The absence of the table is noticed before the lock is taken, so a program that has no such
// table pays nothing for the call.
TEST_F(HashTables, MapOfATableNeverCreatedDoesNotLock) {
    mapped.clear();
    trv_debug = TRV_DEBUG_SHM | TRV_DEBUG_HASH;
    EXPECT_EQ(captured_stderr([&] { hash_map(TRV_HASH_URL_FILES, record); }), "");
    EXPECT_TRUE(mapped.empty());
}

// Each save replaces the earlier list. An empty string is an element in its own right and survives
// at the end of the list, while saving an empty list leaves nothing to restore.
TEST_F(HashTables, SavedStringsComeBackInOrder) {
    EXPECT_EQ(hash_restore_strings(), strings{});
    hash_save_strings({"/tex/a/", "/tex/b/", ""});
    EXPECT_EQ(hash_restore_strings(), (strings{"/tex/a/", "/tex/b/", ""}));
    hash_save_strings({});
    EXPECT_EQ(hash_restore_strings(), strings{});
}

// Marking drops the entries from view and turns later insertions into no-ops, without stopping the
// program. The table still exists and is listed in the status with 0 buckets, which is how it
// differs from one that was not created.
TEST_F(HashTables, AnUnusableTableHoldsNothing) {
    hash_table table = hash_create(15991, TRV_HASH_DB);
    hash_insert(table, "cmr10.tfm", "/fonts/");
    EXPECT_TRUE(hash_is_usable(table));
    hash_mark_unusable(table);
    EXPECT_FALSE(hash_is_usable(table));
    hash_insert(table, "cmr10.tfm", "/other/");
    EXPECT_EQ(hash_lookup(table, "cmr10.tfm"), strings{});
    hash_block_info info = hash_block_status();
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].buckets, 0u);
}

// The two entries have keys "A" and "a", which count separately although they match each other in
// a lookup. Tables are reported by number, here 0 and 6.
TEST_F(HashTables, StatusCountsTablesAndBytes) {
    hash_table cnf = hash_create(751, TRV_HASH_CNF);
    hash_insert(cnf, "A", "1");
    hash_insert(cnf, "a", "2");
    hash_create(1007, TRV_HASH_URL_FILES);
    hash_block_info info = hash_block_status();
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(info.created_here);
    EXPECT_EQ(info.size, start_size);
    // header, two descriptors and bucket arrays, two entries with their strings
    EXPECT_EQ(info.used, 276u + 8 + 751 * 4 + 2 * (12 + 2 + 2) + 8 + 1007 * 4);
    ASSERT_EQ(info.tables.size(), 2u);
    EXPECT_EQ(info.tables[0].number, 0);
    EXPECT_EQ(info.tables[0].buckets, 751u);
    EXPECT_EQ(info.tables[0].entries, 2u);
    EXPECT_EQ(info.tables[1].number, 6);
    EXPECT_EQ(info.tables[1].entries, 0u);
    EXPECT_STREQ(hash_table_name(6), "TRV_HASH_URL_FILES");
}

// The results are offsets into the block. The first one is 276, right after the header; 3 bytes
// later comes 279, with no rounding up, and 5 more give 284. A request for 0 bytes returns the
// next free offset and uses nothing, so code reading the block cannot count on aligned addresses.
TEST_F(HashTables, AllocationIsBackToBackWithoutAlignment) {
    uint32_t first = hash_memory_alloc(3);
    EXPECT_EQ(first, 276u);
    EXPECT_EQ(hash_memory_alloc(5), 279u);
    EXPECT_EQ(hash_memory_alloc(0), 284u);
    EXPECT_EQ(hash_block_status().used, 284u);
}

// One request given by where it ends, and the block size expected after it. The offset is a signed
// 64-bit number, since it may lie before the end or far beyond it.
struct growth_case {
    const char *what;
    int64_t past_end;  // where the request ends, relative to the end of the block
    uint32_t size_after;
};

// Gives each growth case a fresh block, so that every one starts from start_size.
class HashGrowth : public HashTables, public testing::WithParamInterface<growth_case> {};

// The free offset must stay strictly below the size, so a request ending exactly at the end
// already doubles the block. One byte less fits. A request ending at 3 * 8388608 is still too long
// after one doubling and needs the second, to 4 times the start size.
TEST_P(HashGrowth, DoublesUntilTheRequestFits) {
    const growth_case &c = GetParam();
    uint32_t used = hash_block_status().used;
    // In a fresh block used is 276, so the case one byte short asks for 8388608 - 276 - 1 =
    // 8388331 bytes. The sum is done in 64 bits because past_end may be negative.
    auto bytes = static_cast<uint32_t>(start_size - used + c.past_end);
    EXPECT_EQ(hash_memory_alloc(bytes), used);
    hash_block_info info = hash_block_status();
    EXPECT_EQ(info.size, c.size_after);
    EXPECT_EQ(info.used, used + bytes);
    // The whole grown block is usable.
    hash_table table = hash_create(3, TRV_HASH_FONTMAP);
    // Writes behind the large allocation, at offsets that lie in the newly added part when the
    // block has grown. A mapping still at its old length would fail here.
    hash_insert(table, "after", "growth");
    EXPECT_EQ(hash_lookup(table, "after"), strings{"growth"});
}

INSTANTIATE_TEST_SUITE_P(Ends, HashGrowth,
                         testing::Values(growth_case{"OneShort", -1, start_size},
                                         growth_case{"ExactlyAtTheEnd", 0, 2 * start_size},
                                         growth_case{"PastTwoDoublings", 2 * int64_t{start_size},
                                                     4 * start_size}),
                         [](const auto &info) { return std::string(info.param.what); });

// The request is chosen so that the end still fits in 32 bits: fffff000 + 114 (276 in hexadecimal)
// = fffff114, the address in the message. The size printed is still the first one, 800000, so the
// program stops before growing the block. The base is matched loosely since it differs from run to
// run.
TEST_F(HashTables, ARequestBeyondEveryGrowthStops) {
    // The simple regular expressions of Win32's GoogleTest have no brackets.
    EXPECT_DEATH(hash_memory_alloc(0xfffff000u),
                 "^Memory exhausted: base = \\w+, first_free_address = fffff114, size = "
                 "800000\nwin32hash: assertion failed: \\(unsigned "
                 "long\\)hash_bloc->first_free_address < \\(unsigned "
                 "long\\)hash_bloc->memory_size\n$");
}

// Callers may pass on the result of a failed hash_get_table without testing it: insertion does
// nothing and lookup finds nothing.
TEST_F(HashTables, NoTableIsHarmless) {
    hash_insert(hash_table{}, "k", "v");
    EXPECT_EQ(hash_lookup(hash_table{}, "k"), strings{});
    EXPECT_FALSE(hash_is_usable(hash_table{}));
}

// The values of the URL table are names of downloaded files, which the clean-up deletes. The
// second value names a directory, which must survive without an error.
TEST_F(HashTables, CleanupRemovesDownloadsAndTheBlock) {
    char path[] = "/tmp/trvXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    hash_insert(hash_create(1007, TRV_HASH_URL_FILES), "http://127.0.0.1/x", path);
    hash_insert(hash_get_table(TRV_HASH_URL_FILES), "http://127.0.0.1/dir", "/tmp");
    trv_debug = TRV_DEBUG_SHM;
    std::string trace = captured_stderr([] { hash_memory_cleanup(); });
    EXPECT_EQ(access(path, F_OK), -1) << path;
    EXPECT_EQ(access("/tmp", F_OK), 0);
    // Only the last line is compared, as lock traces come before it. The bytes are those of the
    // table (8 + 1007 * 4), two entries of 12, and the four strings with their nulls: 19, the
    // path's 14 + 1, 21 and 5. That makes 4120; the block's 276-byte header is not counted.
    EXPECT_EQ(
        trace.substr(trace.rfind("trvdebug:Cleaned")),
        "trvdebug:Cleaned up global hash tables, " +
            std::to_string(8 + 1007 * 4 + 2 * 12 + 19 + std::string(path).size() + 1 + 21 + 5) +
            " memory was allocated.\n");
    // Opening by name must report not_found, which shows that the object itself is gone and not
    // merely unmapped here.
    platform::shared_mapping probe;
    EXPECT_EQ(probe.open_existing(platform::user_object_name(name_)).status,
              platform::shm_status::not_found);
}

TEST_F(HashTables, CleanupReportsAFileItCannotDeleteAndGoesOn) {
    char path[] = "/tmp/trvXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // A file of the kernel on POSIX; on Win32 a read-only file, which DeleteFile refuses.
    const test_support::temp_tree dir;
    const std::string kept = test_support::on_posix ? "/proc/version" : dir.write("kept", "", 0444);
    const int refused = test_support::on_posix ? EPERM : 5;  // ERROR_ACCESS_DENIED
    // One bucket keeps both entries in insertion order, so the file that cannot be deleted comes
    // first. The removal of the second one then proves that the failure did not end the loop.
    hash_table table = hash_create(1, TRV_HASH_URL_FILES);
    hash_insert(table, "http://127.0.0.1/kernel", kept);
    hash_insert(table, "http://127.0.0.1/ours", path);
    EXPECT_EQ(captured_stderr([] { hash_memory_cleanup(); }),
              "test: can't delete file " + kept + " (error " + std::to_string(refused) + ")\n");
    EXPECT_EQ(access(path, F_OK), -1);
}

// SetUp has already released the lock, so this unlock has nothing to give back. It must stop the
// program with a message instead of passing unnoticed.
TEST_F(HashTables, ReleasingALockNotHeldIsFatal) {
    EXPECT_EXIT(hash_memory_unlock(), testing::ExitedWithCode(1),
                "^hash_table_test: fatal: test: Can't ReleaseMutex\\(\\) access to shared memory "
                "databases \\(Error 1\\)!\n$");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_is_reserved = true;
#else
constexpr bool address_space_is_reserved = false;
#endif

// The errors of POSIX objects (mapping, names, modes, limits) have no Win32 counterpart.
#ifndef _WIN32
/// Limits this process's address space to what it uses now and a little more.
void limit_address_space() {
    // The first field of statm is the process's total address space in pages.
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) {
        // Any failure here leaves with 90, a status the test does not expect, so that it cannot
        // pass for the fatal error with status 1.
        std::_Exit(90);
    }
    std::fclose(statm);
    // Growing needs a mapping of 16 MiB in place of one of 8 MiB. The 4 MiB of room are too few
    // for that even if the old mapping is given up first, yet enough for small allocations on the
    // way to the message.
    rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 4 * 1024 * 1024;
    rlimit r{};
    r.rlim_cur = r.rlim_max = limit;
    setrlimit(RLIMIT_AS, &r);
}

// The limit is set inside the EXPECT_EXIT statement, which runs in a child process, so the test
// program itself keeps its address space. Error 12 is ENOMEM on Linux.
TEST_F(HashTables, AGrowthThatCannotBeMappedIsFatal) {
    if (address_space_is_reserved) {
        GTEST_SKIP() << "the address sanitizer reserves the address space";
    }
    EXPECT_EXIT(
        {
            limit_address_space();
            hash_memory_alloc(start_size);
        },
        testing::ExitedWithCode(1),
        "^hash_table_test: fatal: Can't MapViewOfFile\\([0-9a-f]+\\) \\(Error 12\\)!\n$");
}

#endif

// ---- conditions met before or while attaching ---------------------------------------------------

class HashAttach : public private_block_test {
  protected:
    // Sets only the names and does not attach, so each test decides which call attaches first and
    // what it finds under those names.
    void SetUp() override { use_block("det"); }
    /// With something planted under the name `object`: the tables work, this process's own,
    /// and the warning says why.
    static void expect_tables_of_its_own(const std::string &object) {
        // hash_create is the first call, so the warning has to come from attaching by that route.
        // Comparing the whole of stderr also proves that it is printed once, not again for the
        // insertion or the end of initialisation.
        std::string err = captured_stderr([] {
            hash_table table = hash_create(751, TRV_HASH_CNF);
            hash_insert(table, "k", "v");
            hash_memory_init_done();
            EXPECT_EQ(hash_lookup(table, "k"), strings{"v"});
        });
        EXPECT_EQ(err, "warning: The shared memory object " + object +
                           " belongs to another user or is not private to you (mode 0600); this "
                           "process keeps tables of its own. Set TROVE_SHM_NAME to another name, "
                           "or XDG_RUNTIME_DIR to a directory of yours with mode 0700.\n");
    }
#ifndef _WIN32
    /// Plants an object under one of this test's names with the given mode.
    void plant(const std::string &base, mode_t mode) {
        // O_EXCL makes the plant fail if the name is already taken. The mode is set with fchmod
        // afterwards because the umask would cut the one given to shm_open. The 4096 bytes give
        // the object a size by which the test can later tell that it was left alone.
        std::string object = platform::user_object_name(base);
        int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchmod(fd, mode), 0);
        ASSERT_EQ(ftruncate(fd, 4096), 0);
        close(fd);
    }
#endif
};

#ifdef _WIN32
// An object of another kind under either name (anyone may make an event or a mutex there) is
// no object of the user's: it must not stop every run.
TEST_F(HashAttach, AnObjectOfAnotherKindUnderTheBlocksOrTheLocksNameGivesAWarning) {
    for (const std::string &base : {name_, name_ + "_lock"}) {
        const std::string object = platform::user_object_name(base);
        // Win32 keeps events, mutexes and file mappings in one namespace, so an event under this
        // name prevents a mapping or mutex of the same name from being opened. It exists as long
        // as the handle is open, hence the CloseHandle after the checks.
        HANDLE planted = CreateEventA(nullptr, TRUE, FALSE, object.c_str());
        ASSERT_NE(planted, nullptr) << object;
        expect_tables_of_its_own(object);
        hash_memory_cleanup();
        CloseHandle(planted);
    }
}
#endif

// Reading a table and saving strings do not attach by themselves, unlike hash_create. Each stops
// with an assertion that names the pointer it found unset.
TEST_F(HashAttach, UseBeforeAttachingStops) {
    EXPECT_DEATH(hash_get_table(0), "^win32hash: assertion failed: hash_memory != NULL\n$");
    EXPECT_DEATH(hash_save_strings({"x"}), "^win32hash: assertion failed: hash_bloc != NULL\n$");
}

// The trace has a single grant and a single release around both operations: the insertion runs
// under the lock taken on attaching and adds no lines of its own. Nothing is released until
// hash_memory_init_done, so other processes wait until the first tables are complete.
TEST_F(HashAttach, CreateAttachesAndHoldsTheLockUntilInitialisationEnds) {
    trv_debug = TRV_DEBUG_SHM;
    std::string trace = captured_stderr([] {
        hash_table table = hash_create(751, TRV_HASH_CNF);
        hash_insert(table, "k", "v");
        hash_memory_init_done();
    });
    EXPECT_EQ(trace,
              "trvdebug:test: Start of hash tables initialisation.\n"
              "trvdebug:test: Locking access to shared memory.\n"
              "trvdebug:test: Access to shared memory granted.\n"
              "trvdebug:Hash: creating 0 of size 751\n"
              "trvdebug:test: Releasing access to shared memory.\n"
              "trvdebug:test: End of hash tables initialisation.\n");
}

// hash_create has already attached and taken the lock. The later hash_memory_init must not take it
// a second time, because the one hash_memory_init_done releases only one level and every other
// process would then wait.
TEST_F(HashAttach, StartingAfterCreateKeepsOneHoldOnTheLock) {
    hash_create(751, TRV_HASH_CNF);
    hash_memory_init();
    hash_memory_init_done();
    // Another process must get the lock at once: this one holds no level of it any more.
    const test_support::run_result other = test_support::run_in_child([&] {
        // The child opens the lock directly through the platform layer, without the library's own
        // state, and waits at most 2000 ms so that a lock still held fails the test instead of
        // hanging it.
        platform::shared_lock lock;
        bool opened = lock.open(platform::user_object_name(name_ + "_lock")).status ==
                      platform::shm_status::ok;
        bool granted = opened && lock.lock(2000) == platform::lock_result::granted;
        // _exit skips the exit handlers inherited from the parent, and with them the flushing of
        // streams, so buffered output is written first. The return after it only gives the lambda
        // its result type.
        std::fflush(nullptr);
        _exit(granted && lock.unlock() == 0 ? 0 : 1);
        return 1;
    });
    EXPECT_EQ(other.status, 0) << other.err;
}

#ifndef _WIN32
// The user id at the end of both names lets several users run with the same TROVE_SHM_NAME without
// meeting in one object. Mode 0600 keeps the contents to the owner.
TEST_F(HashAttach, TheNamesCarryTheUserId) {
    hash_memory_init();
    hash_memory_init_done();
    std::string uid = std::to_string(geteuid());
    struct stat st {};
    EXPECT_EQ(stat(("/dev/shm/" + name_ + "." + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(stat(("/dev/shm/" + name_ + "_lock." + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A private runtime directory (the user's own, mode 0700) holds the block and the lock as
// files, where no other user can take their names; any other directory is not used.
TEST_F(HashAttach, APrivateRuntimeDirectoryHoldsTheObjects) {
    const std::string uid = std::to_string(geteuid());
    // The same steps run with a directory that qualifies and with one that others can read. In the
    // second case the objects must appear in /dev/shm as if the variable were not set.
    for (mode_t mode : {0700, 0755}) {
        test_support::temp_tree runtime("trove-xdg", mode);
        test_support::set_variable("XDG_RUNTIME_DIR", runtime.root());
        hash_memory_init();
        hash_memory_init_done();
        hash_insert(hash_create(751, TRV_HASH_CNF), "k", "v");
        const bool in_runtime = mode == 0700;
        const std::string shm = "/dev/shm/" + name_;
        struct stat st {};
        for (const std::string &base : {name_, name_ + "_lock"}) {
            const std::string file = runtime.path(base + "." + uid);
            // Exactly one of these two calls should succeed, and st then describes the object
            // found, so the mode check below holds for either place.
            EXPECT_EQ(stat(file.c_str(), &st) == 0, in_runtime) << file;
            EXPECT_EQ(stat(("/dev/shm/" + base + "." + uid).c_str(), &st) == 0, !in_runtime);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        hash_memory_cleanup();
        // The last holder takes both away, wherever they were.
        EXPECT_EQ(runtime.names(), std::vector<std::string>{});
        EXPECT_NE(stat((shm + "." + uid).c_str(), &st), 0);
        // The directory is removed at the end of this round, so the variable must not go on
        // pointing to it.
        test_support::set_variable("XDG_RUNTIME_DIR", std::nullopt);
        remove_objects(name_);
    }
}

// An object under the block's or the lock's name that is not the user's alone is left as it
// is; the process warns and goes on with tables of its own.
TEST_F(HashAttach, AnObjectWithAnotherModeGivesAWarningAndTablesOfTheProcesssOwn) {
    // The block is tried with 0644 and the lock with 0666, one at a time, since either alone must
    // be enough to make the process give up sharing. Afterwards mode and size are compared with
    // what plant set, to show that the library neither repaired nor resized the object.
    for (const auto &[base, mode] : {std::pair{name_, 0644}, std::pair{name_ + "_lock", 0666}}) {
        plant(base, static_cast<mode_t>(mode));
        const std::string object = platform::user_object_name(base);
        expect_tables_of_its_own(object);
        struct stat st {};
        ASSERT_EQ(stat(("/dev/shm" + object).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
        EXPECT_EQ(st.st_size, 4096);
        hash_memory_cleanup();
        remove_objects(name_);
    }
}

// A directory planted under either name by another user (who may make one in /dev/shm) is no
// object of the user's either: it must not stop every run.
TEST_F(HashAttach, ADirectoryUnderTheBlocksOrTheLocksNameGivesAWarning) {
    for (const std::string &base : {name_, name_ + "_lock"}) {
        const std::string object = platform::user_object_name(base);
        const std::string path = "/dev/shm" + object;
        // A directory cannot be opened as a shared memory object, so this takes another path of
        // failure than a wrong mode but must end in the same warning. The rmdir succeeds only if
        // the directory is still there and empty.
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        expect_tables_of_its_own(object);
        hash_memory_cleanup();
        EXPECT_EQ(rmdir(path.c_str()), 0);  // left as it was
        remove_objects(name_);
    }
}

// Slashes inside the name make it invalid for a shared memory object, and error 22 is EINVAL. The
// message speaks of the mutex because the lock is made before the block. Unlike a foreign object
// under the name, this is fatal and not a warning.
TEST_F(HashAttach, ALockThatCannotBeMadeIsFatal) {
    test_support::set_variable("TROVE_SHM_NAME", "no/such/dir");
    EXPECT_EXIT(hash_memory_init(), testing::ExitedWithCode(1),
                "^hash_table_test: fatal: Can't CreateMutex\\(\\) for shared memory locking "
                "\\(Error 22\\)!\n$");
}

/// Files of this process may not pass 1 MiB, which a new block must.
void limit_file_size() {
    // Without ignoring SIGXFSZ the process would be killed by the signal when it passes the limit,
    // and the library could not report the error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    r.rlim_cur = r.rlim_max = 1024 * 1024;
    setrlimit(RLIMIT_FSIZE, &r);
}

// The lock is small enough to be made under the 1 MiB limit, so the failure falls on the block of
// 8388608 bytes. Error 27 is EFBIG. The limit applies to the child process of EXPECT_EXIT alone.
TEST_F(HashAttach, ABlockThatCannotBeMadeIsFatal) {
    EXPECT_EXIT(
        {
            limit_file_size();
            hash_memory_init();
        },
        testing::ExitedWithCode(1),
        "^hash_table_test: fatal: Can't CreateFileMapping\\(\\) of size 8388608 \\(Error "
        "27\\)!\n$");
}
#endif

}  // namespace hash_table_tests
