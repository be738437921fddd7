// The path search: order of probes on the recording fake file system, traces, TEX_HUSH and
// the TEXMFLOG log, and a few real trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "fake_fs_fixture.h"
#include "files.h"
#include "scoped.h"
#include "skips.h"
#include "trove/elt_dirs.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/trove.h"

namespace {

using test_support::scoped_env;
using trove_search_fake::scoped_fake_file_system;
using trove_search_fake::stderr_of;
using strings = std::vector<std::string>;

// Members are built in declared order, so the fake file system goes in after the library has
// started and is taken out before started is destroyed.
class PathSearchTest : public testing::Test {
  protected:
    // Directory listings, their hit order and the log state outlive a single search, so one test's
    // would leak into the next. TearDown runs before the members are destroyed, so the fake is
    // still in place here.
    void TearDown() override {
        trove::trv_clear_element_cache();
        trove::trv_reset_search_state();
    }
    trove_search_fake::library_started started;
    scoped_fake_file_system fake;
};

TEST_F(PathSearchTest, AbsoluteAndExplicitlyRelativeNamesIgnoreThePath) {
    for (const char *name : {"c:/tex/x.afm", "/x.afm", "./x.afm", "..\\x.afm"}) {
        fake.fs.add_file(name);
    }
    // The path names an existing directory, so its absence from the probes below is due to the
    // form of the name and not to an empty path.
    fake.fs.add_directory("/p");
    for (const std::string name : {"c:/tex/x.afm", "/x.afm", "./x.afm", "..\\x.afm"}) {
        fake.fs.clear_probes();
        EXPECT_EQ(trove::trv_search_all("/p", name), strings{name});
        // The name is probed exactly as given: no "stat /p" and no "/p/" joined in front.
        EXPECT_EQ(fake.fs.probes(), strings{"read " + name});
        EXPECT_EQ(trove::trv_search_first("/p", name, false), name);
    }
    EXPECT_EQ(trove::trv_search_all("/p", "/missing.afm"), strings{});
}

// An element is checked with one stat, then the name is read in it. /e exists but is empty, so the
// search has to go on to /a and /b.
TEST_F(PathSearchTest, ElementsAreSearchedInOrder) {
    fake.fs.add_file("/a/x");
    fake.fs.add_file("/b/x");
    fake.fs.add_file("/b/y");
    fake.fs.add_directory("/e");
    EXPECT_EQ(trove::trv_search_first("/e;/a;/b", "y", true), "/b/y");
    EXPECT_EQ(fake.fs.probes(),
              (strings{"stat /e", "read /e/y", "stat /a", "read /a/y", "stat /b", "read /b/y"}));
    EXPECT_EQ(trove::trv_search_first("/e;/a;/b", "x", false), "/a/x");
    // Unlike the first-match call, this one carries on after the hit in /a and returns matches in
    // path order.
    EXPECT_EQ(trove::trv_search_all("/e;/a;/b", "x"), (strings{"/a/x", "/b/x"}));
    EXPECT_EQ(trove::trv_search_first("/e;/a;/b", "z", true), std::nullopt);
    EXPECT_EQ(trove::trv_search_all("/e;/a;/b", "z"), strings{});
}

TEST_F(PathSearchTest, DirectoriesAndMissingNamesAreNotFiles) {
    // The directory bears the very name searched for, so the candidate /a/x exists and is turned
    // down for its kind, without a message on stderr.
    fake.fs.add_directory("/a/x");
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(trove::trv_search_first("/a", "x", true), std::nullopt); }),
              "");
}

// The "!!" prefix limits an element to the databases, and none lists this file. Asking with
// must_exist true does not open the way to the disk either.
TEST_F(PathSearchTest, DatabaseOnlyElementsNeverTouchTheDisk) {
    fake.fs.add_file("/t/a/x");
    EXPECT_EQ(trove::trv_search_all("!!/t//", "x"), strings{});
    EXPECT_EQ(trove::trv_search_first("!!/t//", "x", true), std::nullopt);
    EXPECT_TRUE(fake.fs.probes().empty());
    // The same tree without "!!" finds the file, which proves it was there all along and that a
    // barred element does not end the search.
    EXPECT_EQ(trove::trv_search_first("!!/t//;/t//", "x", false), "/t/a/x");
}

TEST_F(PathSearchTest, HitDirectoriesAreProbedFirstByLaterSearches) {
    for (const char *file : {"/t/a/y", "/t/b/x", "/t/c/x", "/t/b/y"}) {
        fake.fs.add_file(file);
    }
    // The tree order is /t/, /t/a/, /t/b/, /t/c/. The hit in /t/b/ moves that directory to the
    // front for later searches.
    EXPECT_EQ(trove::trv_search_first("/t//", "x", true), "/t/b/x");
    fake.fs.clear_probes();
    // /t/a/y comes earlier in tree order, but /t/b/ is now tried first, so a hit changes which of
    // two equal names wins later.
    EXPECT_EQ(trove::trv_search_first("/t//", "y", true), "/t/b/y");
    // The tree was read once; /t/b/ comes first now.
    EXPECT_EQ(fake.fs.probes(), strings{"read /t/b/y"});
    fake.fs.clear_probes();
    EXPECT_EQ(trove::trv_search_all("/t//", "y"), (strings{"/t/b/y", "/t/a/y"}));
    // The remaining directories keep their tree order behind /t/b/, and finding all matches means
    // reading in every one of them.
    EXPECT_EQ(fake.fs.probes_of("read"), (strings{"/t/b/y", "/t/y", "/t/a/y", "/t/c/y"}));
    std::string element = "/t//";
    strings order;
    for (const auto &entry : trove::trv_element_directories(element)->entries) {
        order.push_back(entry.name);
    }
    // The second search also hit in /t/a/, which passes /t/ but stays behind the earlier hit
    // /t/b/. Directories without a hit sink to the end.
    EXPECT_EQ(order, (strings{"/t/b/", "/t/a/", "/t/", "/t/c/"}));
}

TEST_F(PathSearchTest, NamesAreExpandedBeforeTheSearch) {
    fake.fs.add_file("/a/x.tfm");
    fake.fs.add_file("/h/y.tfm");
    scoped_env name("N", "x");
    scoped_env home("HOME", "/h");
    EXPECT_EQ(trove::trv_search_first("/a", "$N.tfm", false), "/a/x.tfm");
    // "~/y.tfm" becomes "/h/y.tfm", which is absolute, so the path /a plays no part. Expansion
    // therefore has to come before the test for absolute names.
    EXPECT_EQ(trove::trv_search_first("/a", "~/y.tfm", false), "/h/y.tfm");
}

TEST_F(PathSearchTest, SearchesAreTracedExceptTheResultOfTheFirst) {
    fake.fs.add_file("/a/x");
    fake.fs.add_file("/b/x");
    scoped_env name("N", "x");
    trove::trv_debug = TRV_DEBUG_SEARCH;
    // Set by hand because earlier tests in the same process may have used it up; the search below
    // must clear it again.
    trove::first_search = true;
    // The start line shows the expanded name x. A hit by the first-match call gets no result line,
    // whereas the failed search further down does get one.
    EXPECT_EQ(stderr_of([] { trove::trv_search_first("/a", "$N", false); }),
              "trvdebug:start search(file=x, must_exist=0, find_all=0, path=/a).\n");
    EXPECT_FALSE(trove::first_search);
    // The result line quotes the name as the caller wrote it, $N, while the start line has it
    // expanded. Searching for all matches is traced as must_exist=1.
    EXPECT_EQ(stderr_of([] { trove::trv_search_all("/a;/b", "$N"); }),
              "trvdebug:start search(file=x, must_exist=1, find_all=1, path=/a;/b).\n"
              "trvdebug:search($N) => /a/x /b/x\n");
    EXPECT_EQ(stderr_of([] { trove::trv_search_first("/a", "none", true); }),
              "trvdebug:start search(file=none, must_exist=1, find_all=0, path=/a).\n"
              "trvdebug:search(none) =>\n");
}

TEST_F(PathSearchTest, DeniedFilesAreReportedUnlessHushed) {
    // The second argument is the error that probing this file yields, so /a/x exists but cannot be
    // read.
    fake.fs.add_file("/a/x", EACCES);
    fake.fs.add_file("/b/x");
    struct hush_case {
        std::optional<std::string> hush;
        std::string report;
    };
    const std::string denied = "/a/x: " + std::string(std::strerror(EACCES)) + "\n";
    // An unset variable, an empty one and "none" all leave the report on. Values are matched with
    // regard to case and as whole elements of a semicolon list, so "Readable" and "readable-not"
    // do not silence it.
    const std::vector<hush_case> cases = {
        {std::nullopt, denied}, {"none", denied},     {"readable", ""},         {"all", ""},
        {"other;readable", ""}, {"Readable", denied}, {"readable-not", denied}, {"", denied},
    };
    for (const auto &c : cases) {
        scoped_env hush("TEX_HUSH", c.hush);
        std::optional<std::string> found;
        EXPECT_EQ(stderr_of([&] { found = trove::trv_search_first("/a;/b", "x", false); }),
                  c.report)
            << c.hush.value_or("(unset)");
        // A denied file does not stop the search, and hushing affects the message alone: /b/x is
        // found in each case.
        EXPECT_EQ(found, "/b/x");
    }
}

TEST_F(PathSearchTest, HushTakesWholeElements) {
    // "all" covers any topic asked for, but a "none" after it takes that back, so "all;none" is
    // false. "readablex" fails because a prefix match is not enough.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false},  {"all", true},        {"none", false},     {"readable", true},
        {"a;readable;b", true}, {"readablex", false}, {"all;none", false},
    };
    for (const auto &[value, expected] : cases) {
        scoped_env hush("TEX_HUSH", value);
        EXPECT_EQ(trove::trv_tex_hush("readable"), expected) << value.value_or("(unset)");
    }
}

TEST_F(PathSearchTest, NamesTooLongAreSimplyNotFound) {
    fake.fs.add_file("/a/x", ENAMETOOLONG);
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(trove::trv_search_first("/a", "x", true), std::nullopt); }),
              "");
    // The name is tried once and not retried in a shortened form. Unlike EACCES, this error counts
    // as plain absence and prints nothing.
    EXPECT_EQ(fake.fs.probes_of("read"), strings{"/a/x"});
}

// A URL comes back unchanged with no probe at all, even when must_exist is true, so a result here
// does not prove that the resource exists.
TEST_F(PathSearchTest, UrlsPassUnopened) {
    std::string url = "http://host/x.afm";
    EXPECT_EQ(trove::trv_file_readable(url), "http://host/x.afm");
    EXPECT_EQ(trove::trv_search_first("/a", "ftp://h/x", true), "ftp://h/x");
    EXPECT_TRUE(fake.fs.probes().empty());
}

TEST_F(PathSearchTest, CandidatesAreNormalised) {
    fake.fs.add_file("c:/a/x");
    std::string name = "C:/a/x";
    EXPECT_EQ(trove::trv_file_readable(name), "c:/a/x");
    // The argument is taken by reference and rewritten in place: the drive letter is lowercased in
    // the caller's string as well as in the result.
    EXPECT_EQ(name, "c:/a/x");
}

// The global C functions hand memory to the caller: lists go back through trv_free_list, a single
// string through free.
TEST_F(PathSearchTest, CWrappersReturnNullEndedLists) {
    fake.fs.add_file("/a/x");
    fake.fs.add_file("/b/x");
    char **all = ::trv_search_all("/a;/b", "x");
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all[0], "/a/x");
    EXPECT_STREQ(all[1], "/b/x");
    EXPECT_EQ(all[2], nullptr);
    ::trv_free_list(all);
    char **none = ::trv_search_all("/a;/b", "y");
    // An empty result is still an allocated list whose first entry is null, and it must be freed
    // too. The single-result call below returns a null pointer instead.
    EXPECT_EQ(none[0], nullptr);
    ::trv_free_list(none);
    char *first = ::trv_search_first("/a;/b", "x", 0);
    EXPECT_STREQ(first, "/a/x");
    std::free(first);
    EXPECT_EQ(::trv_search_first("/a;/b", "y", 1), nullptr);
}

// The log goes to a real temporary directory while the searches run on the fake. The base TearDown
// resets the search state before dir is destroyed.
class SearchLogTest : public PathSearchTest {
  protected:
    test_support::temp_tree dir;
};

TEST_F(SearchLogTest, FoundAbsoluteFilesAreLoggedAfterTheFirstSearch) {
    fake.fs.add_file("/a/x");
    fake.fs.add_file("./x");
    const std::string log = dir.path("search.log");
    scoped_env texmflog("TEXMFLOG", log);
    // Makes the next call count as the first search, whose hit on /a/x must stay out of the log.
    trove::first_search = true;
    trove::trv_search_first("/a", "x", false);
    // This finds ./x and /a/x, but the relative name is not logged. The search after it finds
    // nothing, which leaves a single line to expect.
    trove::trv_search_all(".;/a", "x");
    trove::trv_search_first("/a", "missing", false);
    // The state is reset before the log is read back, so that the file is complete by then.
    trove::trv_reset_search_state();
    // A text file, with the platform's line ends.
    const std::string logged = test_support::unix_line_ends(test_support::read_file(log));
    // regex_match has to cover the whole text, so a second entry would fail the test. The entry is
    // a number, a space and the file name.
    EXPECT_TRUE(std::regex_match(logged, std::regex("[0-9]+ /a/x\n"))) << logged;
}

TEST_F(SearchLogTest, LogThatCannotBeOpenedIsReportedOnce) {
    fake.fs.add_file("/a/x");
    const std::string log = dir.path("no/such/dir/search.log");
    scoped_env texmflog("TEXMFLOG", log);
    // Two searches run so that a repeated message would show up. The parent directory does not
    // exist, hence ENOENT, and the failure must not create it.
    const std::string err = stderr_of([] {
        trove::trv_search_first("/a", "x", false);
        trove::trv_search_first("/a", "x", false);
    });
    EXPECT_EQ(err, log + ": " + std::strerror(ENOENT) + "\n");
    EXPECT_FALSE(std::filesystem::exists(log));
}

/// Real trees prove the POSIX side of the seam.
class RealSearchTest : public testing::Test {
  protected:
    void SetUp() override { trove_search_fake::start_library(); }
    // Listings refer to a temporary tree that is about to be deleted, so they must not survive
    // into the next test.
    void TearDown() override { trove::trv_clear_element_cache(); }
    test_support::temp_tree dir;
};

TEST_F(RealSearchTest, SubtreeSearchFindsFilesAnywhereBelow) {
    std::filesystem::create_directories(dir.path("fonts/type1/public"));
    std::filesystem::create_directories(dir.path(".git/objects"));
    test_support::write_file(dir.path("fonts/type1/public/ptmr.afm"), "x");
    test_support::write_file(dir.path(".git/objects/ptmr.afm"), "x");
    // Both trees hold ptmr.afm, yet one match is expected: the walk does not descend into .git.
    EXPECT_EQ(trove::trv_search_all(dir.root() + "//", "ptmr.afm"),
              strings{dir.path("fonts/type1/public/ptmr.afm")});
    // With "//" in the middle, "public" is matched at any depth, here two levels down below
    // fonts/type1.
    EXPECT_EQ(trove::trv_search_first(dir.root() + "//public", "ptmr.afm", true),
              dir.path("fonts/type1/public/ptmr.afm"));
}

TEST_F(RealSearchTest, SymlinkedDirectoriesAndFilesCount) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_symbolic_links;
    }
    std::filesystem::create_directories(dir.path("real/sub"));
    test_support::write_file(dir.path("real/sub/a.tfm"), "x");
    std::filesystem::create_directories(dir.path("tree"));
    std::filesystem::create_directory_symlink(dir.path("real"), dir.path("tree/linked"));
    std::filesystem::create_symlink(dir.path("real/sub/a.tfm"), dir.path("tree/b.tfm"));
    // The walk follows the directory link, and the result keeps the path through the link instead
    // of resolving it to real/sub.
    EXPECT_EQ(trove::trv_search_first(dir.path("tree//"), "a.tfm", true),
              dir.path("tree/linked/sub/a.tfm"));
    // The file link is found under its own name b.tfm, although its target is called a.tfm.
    EXPECT_EQ(trove::trv_search_first(dir.path("tree"), "b.tfm", true), dir.path("tree/b.tfm"));
}

TEST_F(RealSearchTest, EveryExistingNonDirectoryPasses) {
    std::filesystem::create_directories(dir.path("d"));
    EXPECT_EQ(trove::trv_search_first(dir.root(), "d", true), std::nullopt);
#ifdef _WIN32
    // Win32 has no named pipes in the file system: a file whose attributes hide it passes.
    const std::string hidden = dir.write("hidden", "x");
    ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(trove::trv_search_first(dir.root(), "hidden", true), hidden);
#else
    // Opening a FIFO for reading blocks until a writer appears, so a readability check that did a
    // plain open would hang here.
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(trove::trv_search_first(dir.root(), "pipe", true), dir.path("pipe"));
    std::string device = "/dev/null";
    EXPECT_EQ(trove::trv_file_readable(device), "/dev/null");
#endif
}

TEST_F(RealSearchTest, OverlongComponentIsNotFoundWithoutMessage) {
    // 300 characters exceed the 255 that common file systems allow for one component, so the real
    // system reports the error that the fake one imitates above.
    const std::string name(300, 'n');
    EXPECT_EQ(stderr_of([&] {
                  EXPECT_EQ(trove::trv_search_first(dir.root(), name, true), std::nullopt);
              }),
              "");
}

TEST_F(RealSearchTest, PathDirectoriesAreEveryDirectoryOfEachElementInSearchOrder) {
    std::filesystem::create_directories(dir.path("a/b"));
    std::filesystem::create_directories(dir.path("c"));
    // The "!!" element is listed as well, without its prefix. Each directory ends in a slash and a
    // parent precedes its children: a/, a/b/, then c/.
    char **found = ::trv_path_directories((dir.path("a//") + ";!!" + dir.path("c")).c_str());
    strings directories;
    for (char **d = found; *d != nullptr; ++d)
        directories.emplace_back(*d);
    ::trv_free_list(found);
    EXPECT_EQ(directories, (strings{dir.path("a/"), dir.path("a/b/"), dir.path("c/")}));
}

TEST_F(RealSearchTest, WritingADatabaseForgetsTheDirectoriesListedBefore) {
    // This failing search is needed to fill the cache with a listing made before new/ exists. A
    // stale listing would make the last search miss the file.
    EXPECT_EQ(trove::trv_search_first(dir.root() + "//", "x.tfm", true), std::nullopt);
    dir.write("new/x.tfm", "x");
    ASSERT_EQ(::trv_make_ls_r(dir.root().c_str()), 0);
    EXPECT_EQ(trove::trv_search_first(dir.root() + "//", "x.tfm", true), dir.path("new/x.tfm"));
}

}  // namespace

// Databases come before the disk. These cases need the ls-R databases; until the library
// loads them they report themselves skipped.
constexpr const char *no_database_mark = "no ls-R database loaded\n";

// One search and its expected outcome; what labels the row in failure messages, and an empty found
// means no match.
struct database_case {
    const char *what;
    std::string path, name;
    bool must_exist;
    std::optional<std::string> found;
    /// The probes' first and last entries; empty when the disk must not be touched at all.
    strings probe_ends;
};

void check_database_case(trove_search_fake::fake_file_system &fs, const database_case &c) {
    fs.clear_probes();
    EXPECT_EQ(trove::trv_search_first(c.path, c.name, c.must_exist), c.found) << c.what;
    const strings &probes = fs.probes();
    // Calling front() or back() on an empty vector is undefined, so when either side is empty the
    // sizes are compared instead, which passes just when both are empty.
    if (c.probe_ends.empty() || probes.empty()) {
        EXPECT_EQ(probes.size(), c.probe_ends.size()) << c.what;
        return;
    }
    // Probes in between are not checked. A single expected entry has to be both the first and the
    // last probe.
    EXPECT_EQ(probes.front(), c.probe_ends.front()) << c.what;
    EXPECT_EQ(probes.back(), c.probe_ends.back()) << c.what;
}

// This body needs a process started with TEXMFDBS already set, so in an ordinary run it skips
// itself and the parent test launches it.
TEST(SearchDatabaseChild, CoveredElements) {
    if (!trove_search_fake::in_child_test()) {
        GTEST_SKIP() << "runs inside DatabasesComeBeforeTheDisk";
    }
    trove::trv_initialize("search_test", "metrix");
    if (!trove::hash_is_usable(trove::hash_get_table(trove::TRV_HASH_DB))) {
        // The mark on stderr is how the parent tells "no database" from a real failure, since the
        // child returns normally here.
        std::fputs(no_database_mark, stderr);
        return;
    }
    const std::string top = std::getenv("TEXMFDBS");
    const std::string tree = top + "//", x = top + "/a/x.tfm", gone = top + "/a/gone.tfm";
    // The fake goes in after initialisation, so the database comes from the real ls-R while the
    // searches below probe the fake. gone.tfm is listed there but not added here, and new.afm the
    // other way round.
    scoped_fake_file_system fake;
    fake.fs.add_file(x);
    fake.fs.add_file(top + "/new.afm");
    // The rows depend on their order. The forced search for new.afm lists the tree, so the later
    // forced search for gone.tfm shows no "list" probe: its first read follows the database, its
    // last is the disk search reaching /a/.
    const std::vector<database_case> cases = {
        {"listed and present", tree, "x.tfm", false, x, {"read " + x}},
        {"not listed, trusting", tree, "new.afm", false, std::nullopt, {}},
        {"not listed, forced",
         tree,
         "new.afm",
         true,
         top + "/new.afm",
         {"list " + top + "/", "read " + top + "/new.afm"}},
        {"listed but deleted, trusting", tree, "gone.tfm", false, std::nullopt, {"read " + gone}},
        {"listed but deleted, forced",
         tree,
         "gone.tfm",
         true,
         std::nullopt,
         {"read " + gone, "read " + gone}},
        {"database only", "!!" + tree, "new.afm", true, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        check_database_case(fake.fs, c);
    }
    // The first search of a process asks no database, so the tree is listed.
    trove::trv_clear_element_cache();
    // The rows above have already listed the tree, so the cache had to be emptied for a "list"
    // probe to appear again. x.tfm is in the database, so that probe shows the database was passed
    // over.
    trove::first_search = true;
    fake.fs.clear_probes();
    EXPECT_EQ(trove::trv_search_first(tree, "x.tfm", false), x);
    EXPECT_EQ(fake.fs.probes().front(), "list " + top + "/");
}

TEST(SearchDatabaseTest, DatabasesComeBeforeTheDisk) {
    test_support::temp_tree dir;
    // A line ending in a colon opens a directory and the names after it belong there, so this
    // lists x.tfm and gone.tfm in ./a. new.afm is left out on purpose.
    test_support::write_file(dir.path("ls-R"), "% ls-R\n.:\nls-R\na\n\n./a:\nx.tfm\ngone.tfm\n");
    const auto outcome = trove_search_fake::run_child_test("SearchDatabaseChild.CoveredElements",
                                                           {{"TEXMFDBS", dir.root()}});
    // The comparison is exact, so the mark together with any other output is not skipped but fails
    // the check for empty stderr below.
    if (outcome.err == no_database_mark) {
        GTEST_SKIP() << "the library loads no ls-R database yet";
    }
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}
