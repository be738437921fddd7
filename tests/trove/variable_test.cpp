// A variable's value: the program's and the plain environment variable, then texmf.cnf, then
// expansion; and its trace.
#include "trove/variable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "formats_child.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/trove.h"

namespace {

using formats_test::outcome;
using formats_test::run_child;
using formats_test::temp_tree;

using environment = std::vector<std::pair<std::string, std::string>>;

/// trv_variable_value of name in a child started as metrix: "value" or "(none)".
outcome value_in_child(const temp_tree &tree, environment env, const std::string &name) {
    env.emplace_back("TEXMFCNF", tree.root());
    return run_child(env, [&] {
        trove::trv_initialize("variable-test", "metrix");
        auto value = trove::trv_variable_value(name);
        std::printf("%s\n", value ? value->c_str() : "(none)");
        return 0;
    });
}

struct source_case {
    const char *what;
    const char *name;
    environment env;
    const char *expected;
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const source_case &c, std::ostream *os) {
    *os << c.what;
}

class VariableSources : public ::testing::TestWithParam<source_case> {};

TEST_P(VariableSources, FollowTheOrderOfPrecedence) {
    temp_tree tree;
    tree.write("texmf.cnf", "V = from-cnf\nV.metrix = from-cnf-qualified\nW = plain-cnf\n");
    const auto &c = GetParam();
    auto result = value_in_child(tree, c.env, c.name);
    EXPECT_EQ(result.out, std::string(c.expected) + "\n") << c.what;
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, VariableSources,
    ::testing::Values(
        source_case{"qualified cnf", "V", {}, "from-cnf-qualified"},
        source_case{"plain env", "V", {{"V", "env"}}, "env"},
        source_case{"program env", "V", {{"V", "env"}, {"V_metrix", "env-metrix"}}, "env-metrix"},
        source_case{"other program env", "V", {{"V_other", "x"}}, "from-cnf-qualified"},
        source_case{
            "empty env hides nothing", "V", {{"V", ""}, {"V_metrix", ""}}, "from-cnf-qualified"},
        source_case{"empty program env", "W", {{"W_metrix", ""}, {"W", "w-env"}}, "w-env"},
        source_case{"plain cnf", "W", {{"X", "y"}}, "plain-cnf"}));

TEST(Variable, ValuesAreExpandedWhereverTheyComeFrom) {
    temp_tree tree;
    tree.write("texmf.cnf", "ROOT = /r\nFONTS = $ROOT/fonts\nVIA_ENV = x\n");
    EXPECT_EQ(value_in_child(tree, {}, "FONTS").out, "/r/fonts\n");
    EXPECT_EQ(value_in_child(tree, {{"ROOT", "/e"}}, "FONTS").out, "/e/fonts\n");
    EXPECT_EQ(value_in_child(tree, {{"E", "${ROOT}-$ROOT"}}, "E").out, "/r-/r\n");
}

TEST(Variable, UnsetNameHasNoValue) {
    temp_tree tree;
    EXPECT_EQ(value_in_child(tree, {}, "NOWHERE").out, "(none)\n");
}

TEST(Variable, TraceShowsTheExpandedValueOrNil) {
    temp_tree tree;
    tree.write("texmf.cnf", "A = $B/x\nB = b\n");
    auto result = run_child({{"TEXMFCNF", tree.root()}}, [] {
        trove::trv_initialize("variable-test", "metrix");
        // The configuration is loaded before the traced lookups.
        trove::hash_memory_require();
        trove::trv_debug |= TRV_DEBUG_VARS;
        trove::trv_variable_value("A");
        trove::trv_variable_value("NOPE");
        return 0;
    });
    EXPECT_EQ(result.err, "trvdebug:variable: A = b/x\ntrvdebug:variable: NOPE = (nil)\n");
}

TEST(Variable, CInterfaceReturnsACopyOrNull) {
    temp_tree tree;
    tree.write("texmf.cnf", "A = a\n");
    auto result = run_child({{"TEXMFCNF", tree.root()}}, [] {
        trv_initialize("variable-test", "metrix");
        char *a = trv_variable_value("A");
        char *none = trv_variable_value("NOPE");
        std::printf("%s %s\n", a, none ? none : "null");
        std::free(a);
        return 0;
    });
    EXPECT_EQ(result.out, "a null\n");
}

TEST(Variable, ProgrammingErrorsStopWithTheCondition) {
    auto early = run_child({}, [] {
        trove::trv_variable_value("X");
        return 0;
    });
    EXPECT_EQ(early.status, test_support::aborted_status);
    EXPECT_EQ(early.err, "variable: assertion failed: !trv_program_name.empty()\n");
    auto null_name = run_child({}, [] {
        trv_variable_value(nullptr);
        return 0;
    });
    EXPECT_EQ(null_name.status, test_support::aborted_status);
    EXPECT_EQ(null_name.err, "variable: assertion failed: name\n");
}

}  // namespace
