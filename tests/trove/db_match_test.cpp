// Matching database entries against path elements, and hidden directory lines.
#include <gtest/gtest.h>

#include <string>

#include "skips.h"
#include "trove/db_internal.h"

namespace {

struct match_case {
    std::string file;
    std::string element;
    bool matches;
};

// A count of zero or less gives an empty string.
std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A deep file and elements with many "//": matching tries each way of spreading the file's
// directories over them only once (it used to take time exponential in their number).
const std::string deep_file = "/t/" + repeated("a/", 40) + "x.tfm";

class DbMatch : public testing::TestWithParam<match_case> {};

TEST_P(DbMatch, DecidesWhetherTheFileLiesInTheElement) {
    const match_case &c = GetParam();
    // The file comes first and the path element second; swapping them would still compile, since
    // both are strings.
    EXPECT_EQ(trove::match(c.file, c.element), c.matches) << c.file << " ~ " << c.element;
}

// An element without "//" at its end takes only files directly in that directory. "//" stands for
// any number of directories, also none: in "c:/t//fonts//x" the first covers none and the second
// covers afm, while "c:/t//fonts/x" fails because afm lies between. The deep file has 40
// directories named a: an element asking for 21 of them fits, one asking for 41 cannot, and one
// ending in b fails only after the ways of spreading them are used up.
INSTANTIATE_TEST_SUITE_P(
    Elements, DbMatch,
    testing::Values(match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t/fonts/afm/x", true},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t/fonts/afm/x/", true},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t/fonts/afm", false},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//afm//", true},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//x", true},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//", true},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//y", false},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//fonts/x", false},
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "c:/t//fonts//x", true},
                    // Names compare exactly on POSIX, without regard to case on Win32.
                    match_case{"c:/t/fonts/afm/x/ptmr.afm", "C:/T/FONTS//",
                               !test_support::on_posix},
                    match_case{"/a/b.tfm", "/a/b.tfm/c", false},
                    match_case{"/texmf/fonts/tfm/cmr10.tfm", "/texmf/fonts/tfm/", true},
                    match_case{"/texmf/fonts/tfmx/cmr10.tfm", "/texmf/fonts/tfm", false},
                    match_case{deep_file, "/t//" + repeated("a//", 20) + "b", false},
                    match_case{deep_file, "/t//" + repeated("a//", 20) + "a", true},
                    match_case{deep_file, "/t//" + repeated("a//", 41), false}));

struct hidden_case {
    const char *line;
    bool hidden;
};

class DbHidden : public testing::TestWithParam<hidden_case> {};

TEST_P(DbHidden, FindsComponentsThatBeginWithADot) {
    EXPECT_EQ(trove::has_hidden_component(GetParam().line), GetParam().hidden) << GetParam().line;
}

// The lines have the form of ls-R directory headings, with the colon at the end. A component that
// is only "." does not count as hidden, so "./fonts:" is kept while "./.git:" is not. A dot inside
// a name, as in a.b, does not count either.
INSTANTIATE_TEST_SUITE_P(Lines, DbHidden,
                         testing::Values(hidden_case{"./fonts/.cache:", true},
                                         hidden_case{"/tex/.git:", true},
                                         hidden_case{"./.git:", true}, hidden_case{".:", false},
                                         hidden_case{"./:", false}, hidden_case{"./fonts:", false},
                                         hidden_case{"./fonts/a.b:", false}));

}  // namespace
