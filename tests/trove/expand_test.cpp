// Variable, brace, tilde and default expansion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_fs_fixture.h"
#include "files.h"
#include "scoped.h"
#include "trove/expand.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/trove.h"

namespace {

using test_support::scoped_env;
using trove_search_fake::stderr_of;

using env_list = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// Sets every variable of a case for the life of the object.
class case_env {
  public:
    // An absent value stands for a variable that must not exist in the environment, which differs
    // from one set to nothing. The case tables use both.
    explicit case_env(const env_list &vars) {
        for (const auto &[name, value] : vars) {
            scopes_.push_back(std::make_unique<scoped_env>(name, value));
        }
    }

  private:
    // Held by pointer, so that growth of the vector moves pointers and leaves each scoped_env
    // where it was built.
    std::vector<std::unique_ptr<scoped_env>> scopes_;
};

class ExpandTest : public testing::Test {
  protected:
    // Runs before each TEST_F. Just the first call in a process initializes the library; the later
    // ones clear the state that an earlier test may have left.
    void SetUp() override { trove_search_fake::start_library(); }
};

// `warnings` is the whole text expected on stderr, so an empty one asserts that the expansion is
// silent.
struct expansion_case {
    const char *what;
    env_list env;
    std::string input;
    std::string expected;
    std::string warnings;
};

// Takes the expansion as a function pointer, so that the variable, path and tilde tests share one
// check. The result leaves through a captured variable because stderr_of() returns only the
// captured text.
void check_expansion(const expansion_case &c, std::string (*expand)(std::string_view)) {
    case_env env(c.env);
    std::string result;
    const std::string err = stderr_of([&] { result = expand(c.input); });
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(err, c.warnings) << c.what;
}

// A loop is seen when a name turns up again while its own value is still being expanded: with A=$B
// and B=$A, `$A' goes to `$B' and back to `$A', which then yields nothing. Only that reference is
// dropped, so A=x$A still gives `x'. In B=$A$A the first A is finished before the second starts,
// hence no warning. The qualified name A_metrix comes from the program name given to
// trv_initialize().
TEST_F(ExpandTest, VariablesAreReplacedAndMalformedConstructsWarned) {
    const std::vector<expansion_case> cases = {
        {"unset variable", {{"A", std::nullopt}}, "$A/x", "/x", ""},
        {"braced name", {{"A", "v"}}, "${A}x", "vx", ""},
        {"name ends at a blank", {{"A", "v"}}, "$A x", "v x", ""},
        {"name ends at a dot", {{"A", "v"}}, "$A.b", "v.b", ""},
        {"longest name wins", {{"A", "v"}, {"AB", "w"}}, "$AB", "w", ""},
        {"high bytes end a name", {{"A", "v"}}, "$A\xe9", "v\xe9", ""},
        {"program-qualified first", {{"A_metrix", "q"}, {"A", "v"}}, "$A", "q", ""},
        {"empty qualified value does not hide", {{"A_metrix", ""}, {"A", "v"}}, "$A", "v", ""},
        {"empty value counts as unset", {{"A", ""}}, "<$A>", "<>", ""},
        {"values are expanded", {{"A", "$B/a"}, {"B", "b"}}, "$A", "b/a", ""},
        {"dollar at the end", {}, "a$", "a", "warning: a$: Unrecognized variable construct `$'.\n"},
        {"dollar and other character",
         {},
         "a$%b",
         "ab",
         "warning: a$%b: Unrecognized variable construct `$%'.\n"},
        {"doubled dollar",
         {{"A", "v"}},
         "$$A",
         "A",
         "warning: $$A: Unrecognized variable construct `$$'.\n"},
        {"no closing brace", {{"B", "v"}}, "a${B", "a", "warning: a${B: No matching } for ${.\n"},
        {"warning names the whole text",
         {{"A", "v"}},
         "$A/${B",
         "v/",
         "warning: $A/${B: No matching } for ${.\n"},
        {"mutual reference",
         {{"A", "$B"}, {"B", "$A"}},
         "$A",
         "",
         "warning: trove: variable `A' references itself (eventually).\n"},
        {"self reference keeps the rest",
         {{"A", "x$A"}},
         "[$A]",
         "[x]",
         "warning: trove: variable `A' references itself (eventually).\n"},
        {"a variable used twice is no loop", {{"A", "a"}, {"B", "$A$A"}}, "$B", "aa", ""},
    };
    for (const auto &c : cases) {
        check_expansion(c, trove::trv_expand_variables);
    }
}

// Exactly one empty element is filled, the leftmost: `a;;b;;c' becomes `a;F;b;;c'. A missing path
// gives the default alone, whereas an empty path stays empty.
TEST_F(ExpandTest, DefaultGoesIntoTheFirstEmptyElement) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "F"},     {";", "F"},        {";a", "F;a"},
        {"a;", "a;F"},           {"a;;b", "a;F;b"}, {";a;", "F;a;"},
        {"a;;b;;c", "a;F;b;;c"}, {"", ""},          {"a;b", "a;b"},
    };
    for (const auto &[path, expected] : cases) {
        EXPECT_EQ(trove::trv_insert_default(path, "F"), expected) << path.value_or("(none)");
    }
}

// The first group varies fastest, so `{a,b}{c,d}' gives ac, bc, ad, bd. Outside braces a comma
// separates elements just as a semicolon does, and inside them a semicolon separates alternatives.
// An unclosed group is taken to end with the text, and its warning names the element it stands in:
// `q{a,b' for the path `p;q{a,b'.
TEST_F(ExpandTest, PathsExpandBracesPerElement) {
    const std::vector<expansion_case> cases = {
        {"variable with alternatives",
         {{"TEXMF", "{c:/t1,c:/t2}"}},
         "$TEXMF/fonts//",
         "c:/t1/fonts//;c:/t2/fonts//",
         ""},
        {"one group", {}, "x{a,b}y", "xay;xby", ""},
        {"later groups vary slowest", {}, "{a,b}{c,d}", "ac;bc;ad;bd", ""},
        {"comma outside braces", {}, "a,b", "a;b", ""},
        {"empty alternative", {}, "{a,}b", "ab;b", ""},
        {"nested groups", {}, "{a,b{c,d}}", "a;bc;bd", ""},
        {"semicolon inside braces", {}, "x{a;b}", "xa;xb", ""},
        {"empty elements stay", {}, "a;;b", "a;;b", ""},
        {"empty path", {}, "", "", ""},
        {"unmatched brace", {}, "{a;b", "a;b", "warning: {a;b: Unmatched {.\n"},
        {"unmatched brace after a segment",
         {},
         "p;q{a,b",
         "p;qa;qb",
         "warning: q{a,b: Unmatched {.\n"},
        {"tilde per alternative", {{"HOME", "/h"}}, "~/a;{~/b,c}", "/h/a;/h/b;c", ""},
        {"a home with braces is expanded again", {{"HOME", "{/h1,/h2}"}}, "~/x", "/h1/x;/h2/x", ""},
    };
    for (const auto &c : cases) {
        // TRV_DOT would put a directory before every relative element here, so it is kept unset
        // for this table.
        scoped_env no_dot("TRV_DOT", std::nullopt);
        check_expansion(c, trove::trv_expand_path);
    }
}

// `.' becomes the directory itself and a leading `./' is dropped before joining, while `../p' is
// joined whole. Names that begin with a drive, either separator or `!!' pass unchanged. An empty
// element is rewritten too, to `/w/'.
TEST_F(ExpandTest, DotDirectoryRewritesRelativeElements) {
    const std::vector<expansion_case> cases = {
        {"the documented path",
         {{"TRV_DOT", "c:/w"}},
         ".;./a;b;c:/d;!!e",
         "c:/w;c:/w/a;c:/w/b;c:/d;!!e",
         ""},
        {"empty element and backslash",
         {{"TRV_DOT", "/w"}},
         "a;;.\\b;/abs;\\x",
         "/w/a;/w/;/w\\b;/abs;\\x",
         ""},
        {"explicit parent is relative", {{"TRV_DOT", "/w"}}, "../p", "/w/../p", ""},
        {"unset leaves the path", {{"TRV_DOT", std::nullopt}}, ".;a", ".;a", ""},
    };
    for (const auto &c : cases) {
        check_expansion(c, trove::trv_expand_path);
    }
}

// A separator at the end of HOME is not doubled: `c:/home/' and `~/x' give `c:/home/x'. When more
// text follows, a home that begins with two slashes loses one, but `~' alone keeps both. Unset and
// empty differ here, unlike for variables: unset gives `.', empty gives nothing, so `~/x' becomes
// `/x'.
TEST_F(ExpandTest, TildeBecomesHome) {
    const std::vector<expansion_case> cases = {
        {"home with separator", {{"HOME", "c:/home/"}}, "~/x", "c:/home/x", ""},
        {"home without separator", {{"HOME", "c:/home"}}, "~/x", "c:/home/x", ""},
        {"network home alone", {{"HOME", "//srv/u"}}, "~", "//srv/u", ""},
        {"network home joined", {{"HOME", "//srv/u"}}, "~/x", "/srv/u/x", ""},
        {"backslashes", {{"HOME", "c:\\home\\"}}, "~\\x", "c:\\home\\x", ""},
        {"user name", {{"HOME", "/h"}}, "~bob/x", "~bob/x", ""},
        {"not leading", {{"HOME", "/h"}}, "a~/x", "a~/x", ""},
        {"unset home alone", {{"HOME", std::nullopt}}, "~", ".", ""},
        {"unset home joined", {{"HOME", std::nullopt}}, "~/x", "./x", ""},
        {"empty home", {{"HOME", ""}}, "~/x", "/x", ""},
        {"tilde and separator only", {{"HOME", "/h/"}}, "~/", "/h/", ""},
    };
    for (const auto &c : cases) {
        check_expansion(c, trove::trv_expand_tilde);
    }
}

// The order matters: `$A/x.tfm' has no leading tilde until A is replaced by `~'. With the tilde
// step first, the result would stay `~/x.tfm'.
TEST_F(ExpandTest, NamesExpandVariablesThenTilde) {
    case_env env({{"A", "~"}, {"HOME", "/h"}});
    EXPECT_EQ(trove::trv_expand_name("$A/x.tfm"), "/h/x.tfm");
    EXPECT_EQ(trove::trv_expand_name("x.tfm"), "x.tfm");
}

// The leading `::' picks the C functions over those of the same name in namespace trove. The
// caller owns both strings and must release them with free(). Variable expansion leaves the braces
// alone; path expansion turns them into two elements.
TEST_F(ExpandTest, CWrappersReturnMallocedCopies) {
    case_env env({{"A", "{p,q}"}, {"TRV_DOT", std::nullopt}});
    char *variables = ::trv_expand_variables("$A/x");
    char *path = ::trv_expand_path("$A/x");
    EXPECT_STREQ(variables, "{p,q}/x");
    EXPECT_STREQ(path, "p/x;q/x");
    std::free(variables);
    std::free(path);
}

/// Makes the library's fatal errors throw for the life of the object, as a caller that goes
/// on after them (a fuzz target) has it.
class fatal_errors_throw {
  public:
    // A type of its own, so that EXPECT_THROW tells the hook's exception from one raised for
    // another reason.
    struct stopped {};
    fatal_errors_throw() {
        trove::trv_fatal_hook = [] { throw stopped{}; };
    }
    // Resets to null and not to an earlier hook, so two of these objects must not overlap.
    ~fatal_errors_throw() { trove::trv_fatal_hook = nullptr; }
};

// An expansion stopped by a fatal error leaves nothing behind for the next one: no variable
// stays marked as being expanded, and the nesting and the size count start afresh.
TEST_F(ExpandTest, AnExpansionStoppedByAFatalErrorLeavesNoTraceForTheNext) {
    const std::string deep = std::string(1001, '{') + std::string(1001, '}');
    struct stopped_case {
        const char *what;
        env_list env;
        std::string input;
    };
    // The second case multiplies: A names B once, then three levels of eight references reach E,
    // which makes 8 * 8 * 8 * 4096 = 2097152 bytes. The expansion therefore stops while several
    // variables are still being expanded, which is when a mark could be left behind.
    const std::vector<stopped_case> cases = {
        {"nested too deep", {}, deep},
        {"too long while variables are being expanded",
         {{"A", "$B"},
          {"B", "$C$C$C$C$C$C$C$C"},
          {"C", "$D$D$D$D$D$D$D$D"},
          {"D", "$E$E$E$E$E$E$E$E"},
          {"E", std::string(4096, 'x')}},
         "$A"},
    };
    // A Win32 environment value holds at most 32767 characters, so the long value is made
    // of references; it is counted once for its parts and once whole.
    const std::string part(20000, 'y');
    std::string long_value, long_text;
    // Twenty references of 20000 bytes each: a value of 40 characters that expands to 400000
    // bytes.
    for (int i = 0; i < 20; ++i) {
        long_value += "$M";
        long_text += part;
    }
    for (const stopped_case &c : cases) {
        fatal_errors_throw fatal;
        {
            case_env env(c.env);
            // The exception has to be caught inside the body. If it left stderr_of(), the capture
            // of stderr would never be ended. The fatal message itself is discarded.
            stderr_of([&] {
                EXPECT_THROW(trove::trv_expand_path(c.input), fatal_errors_throw::stopped)
                    << c.what;
            });
        }
        // A and B are names that the second case was expanding when it stopped. A mark left on
        // either would show up as a loop warning and a missing `b'.
        case_env env({{"A", "$B"}, {"B", "b"}, {"L", long_value}, {"M", part}});
        std::string result;
        EXPECT_EQ(stderr_of([&] { result = trove::trv_expand_variables("$A"); }), "") << c.what;
        EXPECT_EQ(result, "b") << c.what;
        // Two expansions that fit the bound each, but not together.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(trove::trv_expand_variables("$L"), long_text) << c.what;
    }
}

// The configuration table ignores case while the loop marks do not, so a value that names
// its own variable in another case goes round once more before the loop is seen.
TEST(ExpandConfigurationChild, ExpandLoopingValues) {
    if (!trove_search_fake::in_child_test()) {
        GTEST_SKIP() << "runs inside LoopsThroughTexmfCnfAreStopped";
    }
    // Calls trv_initialize() directly, because start_library() would point TEXMFCNF at a directory
    // that does not exist and the parent's texmf.cnf would not be read.
    trove::trv_initialize("search_test", "metrix");
    EXPECT_EQ(trove::trv_expand_variables("$A"), "");
    // `$X' finds `x$x' and marks X; `$x' finds the same entry but is not marked yet, so it adds a
    // second `x'; the next `$x' is stopped. That gives `xx' and a warning that names `x'.
    EXPECT_EQ(trove::trv_expand_variables("$X"), "xx");
}

TEST(ExpandConfigurationTest, LoopsThroughTexmfCnfAreStopped) {
    test_support::temp_tree dir;
    test_support::write_file(dir.path("texmf.cnf"), "A = $B\nB = $A\nX = x$x\n");
    const auto outcome = trove_search_fake::run_child_test(
        "ExpandConfigurationChild.ExpandLoopingValues", {{"TEXMFCNF", dir.root()}});
    // A skipped child test also exits with 0, so it takes the expected warnings below to show that
    // the expansions really ran.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              "warning: trove: variable `A' references itself (eventually).\n"
              "warning: trove: variable `x' references itself (eventually).\n");
}

}  // namespace
