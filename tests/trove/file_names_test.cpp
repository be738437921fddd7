/*
 * Checks the functions that cut a path into root, directory, last component and suffix, and then
 * the one that asks the disk how a path is really spelled. The cutting tests are tables: a fixture
 * class receives the cases and one TEST_P body applies the function to each of them, with no disk
 * access. Both kinds of separator occur in them, along with drives, URLs and network shares. The
 * last two tests build a temporary tree, as their results depend on what exists.
 */
#include "trove/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "files.h"
#include "scoped.h"
#include "skips.h"

namespace trove {
namespace {

// No value means that the function returns null, which is not the same as an empty result: `name.'
// has an empty suffix and `noext' has none.
struct name_case {
    std::string path;
    std::optional<std::string> expected;
};

// Turns the pointer into a value, so that the tests compare text and not addresses, and a null
// result can be compared as well.
std::optional<std::string> text_or_none(const char *p) {
    return p == nullptr ? std::nullopt : std::optional<std::string>(p);
}

class LastComponent : public testing::TestWithParam<name_case> {};

TEST_P(LastComponent, StartsAfterTheLastSeparatorOrColon) {
    // A local copy, because the result points into the text that was passed and is checked against
    // its bounds below.
    const std::string path = GetParam().path;
    const char *result = trv_last_component(path.c_str());
    EXPECT_EQ(text_or_none(result), GetParam().expected);
    // The end itself is allowed: for `dir/' the result points at the terminating zero.
    EXPECT_TRUE(result >= path.c_str() && result <= path.c_str() + path.size());
}

// A colon ends the directory part as a separator does, so `c:name' gives `name'. In `/a\b/c' the
// two separators are mixed and the last of either kind counts.
INSTANTIATE_TEST_SUITE_P(Cases, LastComponent,
                         testing::Values(name_case{"c:/a/b/metrix.exe", "metrix.exe"},
                                         name_case{"a\\b", "b"}, name_case{"c:name", "name"},
                                         name_case{"plain", "plain"}, name_case{"dir/", ""},
                                         name_case{"", ""}, name_case{"/a\\b/c", "c"}));

TEST(LastComponent, NullGivesNull) {
    EXPECT_EQ(trv_last_component(nullptr), nullptr);
}

class SuffixOf : public testing::TestWithParam<name_case> {};

// A dot in a directory name does not count, so `dir.d/name' has no suffix. A dot at the start
// does, so `.cnf' has the suffix `cnf'.
TEST_P(SuffixOf, FollowsTheLastDotOfTheLastComponent) {
    EXPECT_EQ(text_or_none(trv_suffix_of(GetParam().path.c_str())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuffixOf,
                         testing::Values(name_case{"name.tar.gz", "gz"},
                                         name_case{"dir.d/name", std::nullopt},
                                         name_case{"dir.d\\name", std::nullopt},
                                         name_case{"ptmr.afm", "afm"}, name_case{"name.", ""},
                                         name_case{"noext", std::nullopt},
                                         name_case{"a.b/c.d", "d"}, name_case{".cnf", "cnf"}));

class StripSuffix : public testing::TestWithParam<name_case> {};

TEST_P(StripSuffix, DropsTheSuffixAndItsDot) {
    // Dereferences the expectation, so each case of this table must have a value; a name without a
    // suffix expects itself.
    EXPECT_EQ(trv_strip_suffix(GetParam().path), *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripSuffix,
                         testing::Values(name_case{"METRIX.EXE", "METRIX"},
                                         name_case{"name.tar.gz", "name.tar"},
                                         name_case{"dir.d/name", "dir.d/name"},
                                         name_case{"name.", "name"}, name_case{"plain", "plain"}));

class DirPart : public testing::TestWithParam<name_case> {};

// The separator before the last component goes, with any repeats of it (`a//b' gives `a'), unless
// it belongs to the root: `c:/a' gives `c:/' and `//srv/share/file' gives `//srv/share/'. A drive
// without a separator gets a dot, so `c:foo' gives `c:.', and a bare name gives an empty string.
TEST_P(DirPart, KeepsTheRoot) {
    EXPECT_EQ(trv_dir_part(GetParam().path), *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirPart,
    testing::Values(name_case{"c:/a/b/metrix.exe", "c:/a/b"}, name_case{"c:/a/b", "c:/a"},
                    name_case{"c:/a", "c:/"}, name_case{"c:/", "c:/"}, name_case{"c:foo", "c:."},
                    name_case{"c:", "c:."}, name_case{"http://host/dir/file", "http://host/dir"},
                    name_case{"http://host/file", "http://host/"},
                    name_case{"ftp://host/a/b", "ftp://host/a"},
                    name_case{"//srv/share/file", "//srv/share/"},
                    name_case{"//srv/share/dir/file", "//srv/share/dir"},
                    name_case{"\\\\srv\\share\\file", "\\\\srv\\share\\"}, name_case{"metrix", ""},
                    name_case{"/usr/bin/metrix", "/usr/bin"}, name_case{"/usr/bin", "/usr"},
                    name_case{"/usr", "/"}, name_case{"/", "/"}, name_case{"a//b", "a"},
                    name_case{"/a//b", "/a"}, name_case{"a\\b", "a"}, name_case{"", ""}));

// `expected' is the number of characters in the root with its closing separator, or 0 when the
// name has no complete root.
struct root_case {
    std::string name;
    size_t expected;
};

class UrlRootLength : public testing::TestWithParam<root_case> {};

TEST_P(UrlRootLength, EndsAfterTheHostsSeparator) {
    EXPECT_EQ(trv_url_root_length(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlRootLength,
                         testing::Values(root_case{"http://host/dir/file", 12},
                                         root_case{"ftp://h/x", 8}, root_case{"http://host", 0},
                                         root_case{"http:/host/x", 0}, root_case{"http:", 0},
                                         root_case{"nocolon/x", 0}, root_case{"x:\\\\h\\y", 6}));

class UncRootLength : public testing::TestWithParam<root_case> {};

// Both server and share are needed, each followed by a separator: `//srv/share/dir' counts 2 + 3 +
// 1 + 5 + 1 = 12, while `//srv/share' gives 0.
TEST_P(UncRootLength, EndsAfterTheSharesSeparator) {
    EXPECT_EQ(trv_unc_root_length(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UncRootLength,
                         testing::Values(root_case{"//srv/share/dir", 12},
                                         root_case{"//srv/share", 0},
                                         root_case{"\\\\srv\\share\\", 12}, root_case{"//srv", 0},
                                         root_case{"//s/t/", 6}));

// The path as the disk spells it: on POSIX through a link; on Win32, where names ignore case
// (and links cannot be made here), from every component in other case, with the system's
// separators and the drive letter in lower case.
TEST(LongPathName, GivesTheOnDiskPath) {
    test_support::temp_tree dir;
    const std::string real = dir.path("Real");
    std::filesystem::create_directory(real);
    test_support::write_file(real + "/File", "");
    std::string out;
    if (test_support::on_posix) {
        std::filesystem::create_directory_symlink(real, dir.path("link"));
        // The temporary directory may itself lie behind a link, so the expected path starts from
        // its resolved form.
        const std::string base = std::filesystem::canonical(dir.root()).string();
        ASSERT_TRUE(trv_long_path_name(dir.path("link") + "/./File", out));
        EXPECT_EQ(out, base + "/Real/File");
    } else {
        std::string upper = dir.path("real/./file");
        // The cast to unsigned char is required, since toupper() is undefined for negative values
        // other than EOF.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string expected = dir.path("Real/File");
        std::replace(expected.begin(), expected.end(), '/', '\\');
        ASSERT_TRUE(trv_long_path_name(upper, out));
        EXPECT_EQ(out, expected);
    }
}

TEST(LongPathName, FailsForAMissingComponent) {
    test_support::temp_tree dir;
    // Filled beforehand to show that a failed call leaves the caller's string alone.
    std::string out = "unchanged";
    EXPECT_FALSE(trv_long_path_name(dir.path("missing/x"), out));
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
}  // namespace trove
