// Expansions that nest too deep or grow too large stop with a fatal error, in trove and in
// metrix alike, while expansions just inside the bounds give their whole text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "files.h"
#include "skips.h"

namespace {

// Zero times gives the empty text.
std::string repeated(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

/// V0 = x$V1, V1 = x$V2, ..., the last one "x".
std::string chain(int length) {
    // chain(3) gives V0 = x$V1, V1 = x$V2 and V2 = x, so V0 expands to xxx: one x for each
    // variable, at a nesting that grows with length. The length must be at least 1, as the last
    // line is written in any case.
    std::string cnf;
    for (int i = 0; i + 1 < length; ++i) {
        cnf += "V" + std::to_string(i) + " = x$V" + std::to_string(i + 1) + "\n";
    }
    return cnf + "V" + std::to_string(length - 1) + " = x\n";
}

/// NAME0 = first, NAMEi = $NAME(i-1)$NAME(i-1): NAMEi holds 2^i copies of the first.
std::string doubling(const std::string &name, const std::string &first, int last) {
    // doubling("V", "x", 2) gives V0 = x, V1 = $V0$V0 and V2 = $V1$V1, so V2 expands to xxxx. The
    // file grows by one line per step while the value doubles, and the nesting stays as low as the
    // number of steps.
    std::string cnf = name + "0 = " + first + "\n";
    for (int i = 1; i <= last; ++i) {
        const std::string before = "$" + name + std::to_string(i - 1);
        cnf += name + std::to_string(i) + " = " + before + before + "\n";
    }
    return cnf;
}

/// The alternatives of n groups "{a,b}" in a row, the later groups varying slowest.
std::string ab_alternatives(int n) {
    std::string all;
    // Each k is one alternative, and its bit number group picks the letter of that group: for n =
    // 2, k runs from 0 to 3 and gives "aa;ba;ab;bb" and a line end. The shift is done in int, so n
    // must stay below 31.
    for (int k = 0; k < (1 << n); ++k) {
        for (int group = 0; group < n; ++group) {
            all += (k >> group & 1) != 0 ? 'b' : 'a';
        }
        all += k + 1 < (1 << n) ? ';' : '\n';
    }
    return all;
}

// The braces are never closed, but the expected error is the one for depth, which has to come
// first.
const std::string deep_braces = repeated("{", 40000);
/// The beginning of a long text, as a message shows it.
const std::string deep_braces_shown = repeated("{", 60) + "...";

// One run of a program: its configuration file, arguments and extra environment, then the exact
// status and output expected of it.
struct bound_case {
    const char *what;
    std::string program;  // "trove" or "metrix"
    std::string cnf;
    std::vector<std::string> args;
    // When this is empty, the test sets HOME to the scratch tree; a case that lists variables gets
    // no such default.
    std::vector<std::string> env;
    int status;
    std::string out;
    // Written with the plain program name in front, which the test replaces by the program's file
    // name.
    std::string err;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of bound_case.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const bound_case &c, std::ostream *os) {
    *os << c.what;
}

class ExpansionBounds : public ::testing::TestWithParam<bound_case> {};

// Writes the case's configuration into a scratch tree, runs the program on it and compares status
// and both outputs whole, so an extra warning fails the test too.
TEST_P(ExpansionBounds, StopBeyondThemAndNotBefore) {
    const bound_case &c = GetParam();
    std::size_t command_line = 0;
    for (const std::string &arg : c.args) {
        // The extra 1 stands for the space between arguments. The 40000 braces after "expand" and
        // "--path" come to 7 + 7 + 40001 = 40015, so that case is skipped on Win32. The bound of
        // 32000 leaves 767 characters below 32767 for the program's path and any quotes.
        command_line += arg.size() + 1;
    }
    if (!test_support::on_posix && command_line > 32000) {
        GTEST_SKIP() << test_support::no_long_command_lines;
    }
    test_support::temp_tree tree("trove-bounds");
    tree.write("cnf/texmf.cnf", c.cnf);
    // The program gets this name in TROVE_SHM_NAME, and remove_blocks gets the same name after the
    // run, before any check.
    const std::string block = test_support::unique_block_name("bounds");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TEXMFCNF=" + tree.path("cnf"),
                                    "TROVE_SHM_NAME=" + block};
    // A default beside the case's own HOME would put the variable into the list twice.
    if (c.env.empty()) {
        env.push_back("HOME=" + tree.root());
    }
    env.insert(env.end(), c.env.begin(), c.env.end());
    const auto result =
        test_support::run_program(test_support::built_program(c.program), c.args, env, "", 30);
    test_support::remove_blocks(block);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // A fatal message begins with the program's file name.
    std::string err = c.err;
    // Only the name at the start is replaced, so the same word later in a message stays. An empty
    // expected text is left as it is.
    if (err.starts_with(c.program + ":")) {
        err.replace(0, c.program.size(), test_support::program_file_name(c.program));
    }
    EXPECT_EQ(result.err, err);
}

// Follows the text whose expansion failed. The cases stand well off the bound of 1000 on either
// side: 40000 braces or 20000 variables fail, 900 of either pass. With HOME=~/~ the text ~/a
// becomes ~/~/a, which starts with a tilde again, so its expansion has no end.
const std::string too_deep = ": Expansion nested more than 1000 deep.\n";
// The bound is 2^20 bytes. V24 would hold 2^24 = 16777216 letters and fails, V14 holds 2^14 =
// 16384 and passes. E39 must fail as well although its value is empty, so a check of the final
// length alone would not satisfy that case.
const std::string too_long = ": Expansion longer than 1048576 bytes.\n";

// The braces in a configuration file reach the program without a long command line, so those two
// cases also run on Win32. Of the brace groups in a row, 22 would give 2^22 = 4194304 alternatives
// and fail, while 10 give 1024 alternatives of 10 letters, each with a separator or line end:
// 11264 bytes. The message for the 22 groups shows 12 of them, 12 * 5 = 60 characters, the same
// cut as in deep_braces_shown; shorter texts such as $V23$V23 are shown whole.
INSTANTIATE_TEST_SUITE_P(
    Expansions, ExpansionBounds,
    ::testing::Values(bound_case{"braces nested 40000 deep",
                                 "trove",
                                 "",
                                 {"expand", "--path", deep_braces},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: " + deep_braces_shown + too_deep},
                      bound_case{"braces nested 40000 deep in a search path",
                                 "trove",
                                 "AFMFONTS = " + deep_braces + "\n",
                                 {"path", "afm"},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: " + deep_braces_shown + too_deep},
                      bound_case{"braces nested 40000 deep in the converter's path",
                                 "metrix",
                                 "AFMFONTS = " + deep_braces + "\n",
                                 {"ptmr"},
                                 {},
                                 1,
                                 "",
                                 "metrix: fatal: " + deep_braces_shown + too_deep},
                      bound_case{
                          "braces nested 900 deep",
                          "trove",
                          "",
                          {"expand", "--path", repeated("{", 900) + "x" + repeated("}", 900)},
                          {},
                          0,
                          "x\n",
                          ""},
                      bound_case{"a chain of 20000 variables",
                                 "trove",
                                 chain(20000),
                                 {"var", "V0"},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: x$V1" + too_deep},
                      bound_case{"a chain of 900 variables",
                                 "trove",
                                 chain(900),
                                 {"var", "V0"},
                                 {},
                                 0,
                                 repeated("x", 900) + "\n",
                                 ""},
                      bound_case{"a home directory that names itself",
                                 "trove",
                                 "",
                                 {"expand", "--path", "~/a"},
                                 {"HOME=~/~"},
                                 1,
                                 "",
                                 "trove: fatal: ~/a" + too_deep},
                      bound_case{"a value doubled 24 times",
                                 "trove",
                                 doubling("V", "x", 39),
                                 {"var", "V24"},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: $V23$V23" + too_long},
                      bound_case{"a value doubled 39 times",
                                 "trove",
                                 doubling("V", "x", 39),
                                 {"var", "V39"},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: $V38$V38" + too_long},
                      bound_case{"empty references doubled 39 times",
                                 "trove",
                                 doubling("E", "", 39),
                                 {"var", "E39"},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: $E38$E38" + too_long},
                      bound_case{"a value doubled 14 times",
                                 "trove",
                                 doubling("V", "x", 39),
                                 {"var", "V14"},
                                 {},
                                 0,
                                 repeated("x", 16384) + "\n",
                                 ""},
                      bound_case{"22 brace groups in a row",
                                 "trove",
                                 "",
                                 {"expand", "--path", repeated("{a,b}", 22)},
                                 {},
                                 1,
                                 "",
                                 "trove: fatal: " + repeated("{a,b}", 12) + "..." + too_long},
                      bound_case{"10 brace groups in a row",
                                 "trove",
                                 "",
                                 {"expand", "--path", repeated("{a,b}", 10)},
                                 {},
                                 0,
                                 ab_alternatives(10),
                                 ""}),
    test_support::case_name());

}  // namespace
