// Path elements: normalisation, absolute names, the directory test and "//" expansion, on the
// recording fake file system and on real temporary trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_fs_fixture.h"
#include "files.h"
#include "scoped.h"
#include "skips.h"
#include "trove/elt_dirs.h"
#include "trove/messages.h"

namespace {

using trove_search_fake::scoped_fake_file_system;
using trove_search_fake::stderr_of;
using strings = std::vector<std::string>;

// A null list and an empty one both give no names, so a test that must tell them apart has to look
// at the pointer itself.
strings names_of(const trove::dir_list *list) {
    strings names;
    if (list != nullptr) {
        for (const auto &entry : list->entries) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// Takes a copy, so that the library has a string of its own to normalise while the tests pass
// literals.
strings expand(std::string element) {
    return names_of(trove::trv_element_directories(element));
}

class EltDirsTest : public testing::Test {
  protected:
    // Expansions are cached for the whole process. Without this, a later test with another tree
    // under the same name, such as /t, would get the directories of an earlier one.
    void TearDown() override { trove::trv_clear_element_cache(); }
    trove_search_fake::library_started started;
};

TEST_F(EltDirsTest, NormalisationCollapsesSeparatorsAfterTheRoot) {
    struct normalise_case {
        std::string input, expected;
        unsigned prefix;
    };
    const std::vector<normalise_case> cases = {
        {"C:\\tex", "c:\\tex", 3},
        {"c:tex", "c:tex", 2},
        {"//srv/share/dir", "//srv/share/dir", 12},
        {"c:///x", "c://x", 3},
        {"///x", "//x", 1},
        {"//x", "/x", 0},
        {"a//b", "a//b", 0},
        {"/usr//lib", "/usr//lib", 1},
        {"http://host///x", "http://host//x", 12},
        {"http://host//x", "http://host//x", 12},
        {"http://host", "http://host", 0},
        {"", "", 0},
        {"/", "/", 1},
        {"x:", "x:", 2},
    };
    for (const auto &c : cases) {
        // The name is normalised in place, so the call works on a copy and the input stays as it
        // was for the failure message.
        std::string name = c.input;
        EXPECT_EQ(trove::trv_normalize_path(name), c.prefix) << c.input;
        EXPECT_EQ(name, c.expected) << c.input;
    }
}

TEST_F(EltDirsTest, NormalisationIsTraced) {
    trove::trv_debug = TRV_DEBUG_STAT;
    std::string name = "C:\\tex";
    // The trace shows the name after the change, with the drive letter already in lower case, and
    // then the length of the prefix.
    EXPECT_EQ(stderr_of([&] { trove::trv_normalize_path(name); }),
              "trvdebug:trv_normalize_path (c:\\tex) => 3\n");
}

TEST_F(EltDirsTest, AbsoluteAndExplicitlyRelativeNames) {
    struct absolute_case {
        const char *name;
        bool strict, relative_ok;
    };
    const std::vector<absolute_case> cases = {
        {"/x", true, true},        {"\\x", true, true},      {"c:x", true, true},
        {"ftp://a", true, true},   {"ftp://", false, false}, {"http://a", true, true},
        {"http://", false, false}, {"./x", false, true},     {".\\x", false, true},
        {"../x", false, true},     {"..\\x", false, true},   {".x", false, false},
        {"x", false, false},       {"..", false, false},     {".", false, false},
        {"...\\x", false, false},  {"", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trove::trv_is_absolute(c.name, false), c.strict) << c.name;
        EXPECT_EQ(trove::trv_is_absolute(c.name, true), c.relative_ok) << c.name;
    }
}

TEST_F(EltDirsTest, DirectoryTestTracesItsAnswer) {
    scoped_fake_file_system fake;
    fake.fs.add_directory("/t");
    fake.fs.add_file("/t/f");
    trove::trv_debug = TRV_DEBUG_STAT;
    struct directory_case {
        std::string name;
        bool expected;
        std::string trace;
    };
    // The line from trv_normalize_path comes first in each trace, so the name is normalised before
    // the file system is asked. A file and a missing name both answer false, but with different
    // messages.
    const std::vector<directory_case> cases = {
        {"/t", true, "trvdebug:trv_normalize_path (/t) => 1\npath /t is a directory\n"},
        {"/t/f", false, "trvdebug:trv_normalize_path (/t/f) => 1\npath /t/f is not a directory\n"},
        {"/no", false,
         "trvdebug:trv_normalize_path (/no) => 1\nfailed to get file attributes for /no (2)\n"},
    };
    for (const auto &c : cases) {
        std::string name = c.name;
        bool answer = false;
        EXPECT_EQ(stderr_of([&] { answer = trove::is_directory(name); }), c.trace) << c.name;
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

/// /t holding a, a/b, c, the hidden .git/x and a file f, listed in that order.
class SubtreeTest : public EltDirsTest {
  protected:
    // Adding /t/a/b also makes /t and /t/a, which the expansions below list.
    void SetUp() override {
        for (const char *dir : {"/t/a/b", "/t/.git/x", "/t/c"}) {
            fake.fs.add_directory(dir);
        }
        fake.fs.add_file("/t/f");
    }
    scoped_fake_file_system fake;
};

TEST_F(SubtreeTest, ElementsWithoutDoubledSeparatorNameOneDirectory) {
    const std::vector<std::pair<std::string, strings>> cases = {
        {"/t", {"/t/"}}, {"/t/", {"/t/"}}, {"/t/a", {"/t/a/"}},
        {"/t/f", {}},    {"/nosuch", {}},  {"/nosuch//", {}},
    };
    for (const auto &[element, expected] : cases) {
        EXPECT_EQ(expand(element), expected) << element;
    }
    // Checked by pointer, since names_of shows null as an empty list. An empty element gives no
    // list, whereas /nosuch gives no names.
    std::string empty;
    EXPECT_EQ(trove::trv_element_directories(empty), nullptr);
}

TEST_F(SubtreeTest, DoubledSeparatorListsTheTreeDepthFirstWithoutHiddenDirectories) {
    EXPECT_EQ(expand("/t//"), (strings{"/t/", "/t/a/", "/t/a/b/", "/t/c/"}));
    // The listings match the result one for one: each directory is listed once, and /t/.git is not
    // entered, so its subdirectory x is not seen either.
    EXPECT_EQ(fake.fs.probes_of("list"), (strings{"/t/", "/t/a/", "/t/a/b/", "/t/c/"}));
}

TEST_F(SubtreeTest, RestPatternIsTriedBelowEveryDirectoryBeforeItsSubdirectories) {
    for (const char *dir : {"/t/fonts", "/t/a/fonts", "/t/a/b/fonts"}) {
        fake.fs.add_directory(dir);
    }
    // At each level the candidate comes before the walk goes deeper: /t/fonts, then /t/a/fonts,
    // then /t/a/b/fonts.
    EXPECT_EQ(expand("/t//fonts"), (strings{"/t/fonts/", "/t/a/fonts/", "/t/a/b/fonts/"}));
    // Each candidate is tested once, in the order of the walk.
    const strings stats = fake.fs.probes_of("stat");
    EXPECT_EQ(std::count(stats.begin(), stats.end(), "/t/a/fonts"), 1);
}

TEST_F(SubtreeTest, RestMayHoldAnotherSubtree) {
    fake.fs.add_directory("/t/a/x/y");
    fake.fs.add_directory("/t/x");
    // /t/x is tried before the walk enters /t/a, so it comes first although a is listed before x.
    // The "//" after x then adds the tree below each x found, here /t/a/x/y.
    EXPECT_EQ(expand("/t//x//"), (strings{"/t/x/", "/t/a/x/", "/t/a/x/y/"}));
}

TEST_F(SubtreeTest, UnlistableDirectoryContributesOnlyItsCandidate) {
    fake.fs.add_directory("/t/a/fonts");
    fake.fs.add_directory("/t/a/b/fonts");
    fake.fs.deny_listing("/t/a");
    // /t/a cannot be listed, so it is left out itself and b below it is not reached.
    EXPECT_EQ(expand("/t//"), (strings{"/t/", "/t/c/"}));
    trove::trv_clear_element_cache();
    // The candidate /t/a/fonts needs only a test of its own name, not a listing of /t/a, so it is
    // still found. /t/a/b/fonts is not, because b could be learned only from that listing.
    EXPECT_EQ(expand("/t//fonts"), (strings{"/t/a/fonts/"}));
}

TEST_F(SubtreeTest, NetworkRootIsNoSubtreeMark) {
    fake.fs.add_directory("//srv/share/a/b");
    // The first "//" belongs to the root "//srv/share/" and must not start a walk; only the one at
    // the end does.
    EXPECT_EQ(expand("//srv/share//"),
              (strings{"//srv/share/", "//srv/share/a/", "//srv/share/a/b/"}));
    EXPECT_EQ(expand("//srv/share/a"), (strings{"//srv/share/a/"}));
}

TEST_F(SubtreeTest, MarkMayStartWithTheSeparatorOfTheRoot) {
    fake.fs.add_directory("c:/x");
    fake.fs.add_directory("c:/d/x");
    EXPECT_EQ(expand("c:///x"), (strings{"c:/x/", "c:/d/x/"}));
}

TEST_F(SubtreeTest, ElementsAreExpandedOncePerProcessComparedExactly) {
    fake.fs.add_directory("/T");
    expand("/t//");
    // Forgets the probes of the first expansion, so that any probe recorded from here on would
    // mean the cache was not used.
    fake.fs.clear_probes();
    EXPECT_EQ(expand("/t//"), (strings{"/t/", "/t/a/", "/t/a/b/", "/t/c/"}));
    EXPECT_TRUE(fake.fs.probes().empty());
    // Names differing in case are different directories on POSIX, the same one on Win32.
    if (test_support::on_posix) {
        EXPECT_EQ(expand("/T//"), (strings{"/T/"}));
    } else {
        // The answer is the cached list and so keeps the spelling /t of the first request, not the
        // /T asked for.
        EXPECT_EQ(expand("/T//"), (strings{"/t/", "/t/a/", "/t/a/b/", "/t/c/"}));
        EXPECT_TRUE(fake.fs.probes().empty());
    }
}

TEST_F(SubtreeTest, DriveLettersShareOneCacheEntry) {
    fake.fs.add_directory("c:/t/a");
    // Normalisation puts the drive letter in lower case before the cache is consulted, so C: and
    // c: lead to the same entry and the second request needs no probe.
    EXPECT_EQ(expand("C:/t//"), (strings{"c:/t/", "c:/t/a/"}));
    fake.fs.clear_probes();
    EXPECT_EQ(expand("c:/t//"), (strings{"c:/t/", "c:/t/a/"}));
    EXPECT_TRUE(fake.fs.probes().empty());
}

TEST_F(SubtreeTest, ExpansionIsTraced) {
    trove::trv_debug = TRV_DEBUG_EXPAND;
    // The directories follow the arrow in the order of the walk, with one space between them.
    EXPECT_EQ(stderr_of([] { expand("/t/a//"); }),
              "trvdebug:path element /t/a// => /t/a/ /t/a/b/\n");
}

TEST(DirListTest, HitsMoveToTheEndOfTheHitRun) {
    trove::dir_list list;
    for (const char *name : {"t/", "a/", "b/", "c/"}) {
        trove::dir_list_append(list, name);
    }
    // The index is the position at the time of the call. b moves from 2 to the front and t and a
    // shift back by one, so index 2 means a in the next call. a then goes behind b, since new hits
    // join the end of the run of hits.
    trove::dir_list_mark_hit(list, 2);  // b
    EXPECT_EQ(names_of(&list), (strings{"b/", "t/", "a/", "c/"}));
    trove::dir_list_mark_hit(list, 2);  // a
    EXPECT_EQ(names_of(&list), (strings{"b/", "a/", "t/", "c/"}));
    // An entry that is already a hit stays where it is and is not counted again, so hit_count
    // remains 2.
    trove::dir_list_mark_hit(list, 0);  // b again: no change
    EXPECT_EQ(names_of(&list), (strings{"b/", "a/", "t/", "c/"}));
    EXPECT_EQ(list.hit_count, 2u);
    EXPECT_TRUE(list.entries[1].hit);
    EXPECT_FALSE(list.entries[2].hit);
}

TEST(DirListTest, AddDirectoryEndsNamesWithOneSeparator) {
    trove::dir_list list;
    // A backslash or a drive colon at the end already counts as a separator, so only "a" gets a
    // slash added.
    for (const char *name : {"a", "b/", "c\\", "d:"}) {
        trove::add_directory(list, name);
    }
    EXPECT_EQ(names_of(&list), (strings{"a/", "b/", "c\\", "d:"}));
}

/// A real tree: a/b, c, .hidden/x, a file f, and where there are symbolic links, a link l to
/// a, a link c/toa to a from inside a directory without subdirectories, and a link a/b/up
/// that leads back to the top.
class RealTreeTest : public EltDirsTest {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path("a/b"));
        std::filesystem::create_directories(dir.path("c"));
        std::filesystem::create_directories(dir.path(".hidden/x"));
        test_support::write_file(dir.path("f"), "");
        // Without symbolic links the tree ends here, and the tests that depend on them either skip
        // or expect fewer names.
        if (!test_support::on_posix) {
            return;
        }
        std::filesystem::create_directory_symlink("a", dir.path("l"));
        std::filesystem::create_directory_symlink("../a", dir.path("c/toa"));
        std::filesystem::create_directory_symlink("../..", dir.path("a/b/up"));
    }
    // The order in which a real directory lists its entries is not fixed, so the names are sorted
    // before they are compared.
    strings sorted_expansion(const std::string &element) {
        strings names = expand(element);
        std::sort(names.begin(), names.end());
        return names;
    }
    test_support::temp_tree dir;
};

TEST_F(RealTreeTest, SubtreeFollowsLinksButNotBackToAnAncestor) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_symbolic_links;
    }
    const std::string top = dir.root() + "/";
    // Links are entered under their own names, so a and its b appear again below l and c/toa. The
    // link up is not followed on any of these routes, because it leads back to the top the walk
    // came from; entering it would start the same tree over without end.
    EXPECT_EQ(sorted_expansion(dir.root() + "//"),
              (strings{top, top + "a/", top + "a/b/", top + "c/", top + "c/toa/", top + "c/toa/b/",
                       top + "l/", top + "l/b/"}));
}

TEST_F(RealTreeTest, RestPatternOverRealTree) {
    std::filesystem::create_directories(dir.path("c/fonts"));
    std::filesystem::create_directories(dir.path("a/b/fonts"));
    const std::string top = dir.root() + "/";
    strings expected = {top + "a/b/fonts/", top + "c/fonts/"};
    if (test_support::on_posix) {
        // The fonts directory in a/b is also reached through both links to a, so it appears under
        // each of those names as well.
        expected.insert(expected.end(), {top + "c/toa/b/fonts/", top + "l/b/fonts/"});
    }
    EXPECT_EQ(sorted_expansion(dir.root() + "//fonts"), expected);
}

TEST_F(RealTreeTest, FileAndMissingElementsGiveEmptyLists) {
    EXPECT_EQ(expand(dir.path("f")), strings{});
    EXPECT_EQ(expand(dir.path("nosuch//")), strings{});
}

}  // namespace
