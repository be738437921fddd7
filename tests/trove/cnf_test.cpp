// Reading texmf.cnf files and looking values up in the configuration table.
#include "trove/cnf.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "formats_child.h"
#include "trove/expand.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"

namespace {

using formats_test::outcome;
using formats_test::run_child;
using formats_test::temp_tree;

/// Each name's trv_cnf_value on a line of its own: "NAME=value" or "NAME unset".
int print_values(const char *program, const std::vector<std::string> &names) {
    // Has to come before the lookups: trv_cnf_value aborts while the program name is empty, and
    // the name given here decides which qualified definitions, such as T.metrix, count.
    trove::trv_initialize("cnf-test", program);
    for (const auto &name : names) {
        auto value = trove::trv_cnf_value(name);
        // An empty value still prints its equals sign, so "X=" stays distinct from "X unset". The
        // temporary string lives until the end of the statement, long enough for printf to read
        // it.
        std::printf("%s%s\n", name.c_str(), value ? ("=" + *value).c_str() : " unset");
    }
    return 0;
}

// Looks the names up in a child whose TEXMFCNF is cnf_path, one directory or several joined by
// ";". Each call loads the configuration anew, so one test can compare programs or path orders
// without state carried over.
outcome values_of(const std::string &cnf_path, const std::vector<std::string> &names,
                  const char *program = "metrix") {
    return run_child({{"TEXMFCNF", cnf_path}}, [&] { return print_values(program, names); });
}

struct line_case {
    const char *what;
    const char *text;  // the whole texmf.cnf
    const char *name;
    const char *expected;  // "NAME=value" or "NAME unset"
};

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const line_case &c, std::ostream *os) {
    *os << c.what;
}

class CnfLines : public ::testing::TestWithParam<line_case> {};

// Each case is a whole file and one lookup. Standard error must stay empty, so none of these texts
// may cause a warning, not even a name alone or a last line without a line break.
TEST_P(CnfLines, DefineWhatTheLinesSay) {
    const auto &c = GetParam();
    temp_tree tree;
    tree.write("texmf.cnf", c.text);
    auto result = values_of(tree.root(), {c.name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(c.expected) + "\n");
    EXPECT_EQ(result.err, "");
}

// Continued lines are joined just as they stand: "A = 1 \" and " 2" give "1  2", with the blank
// from each side kept. A backslash followed by a blank does not end its line, so it stays in the
// value and only the blank after it is trimmed, which gives "1 2 \". The T cases rely on values_of
// running as metrix by default.
INSTANTIATE_TEST_SUITE_P(
    Syntax, CnfLines,
    ::testing::Values(
        line_case{"equals", "X = y\n", "X", "X=y"},
        line_case{"no equals sign", "X y\n", "X", "X=y"},
        line_case{"empty value after equals", "X =\n", "X", "X="},
        line_case{"name alone", "X\n", "X", "X="},
        line_case{"comment chars inside the value", "X = a % b # c\n", "X", "X=a % b # c"},
        line_case{"comment lines", "  % X = 1\n# X = 2\n\t\nX = 3\n", "X", "X=3"},
        line_case{"continuation keeps blanks at the joint", "A = 1 \\\n 2\n", "A", "A=1  2"},
        line_case{"continued line ending in blank does not continue", "A = 1 \\\n2 \\ \nB = 3\n",
                  "A", "A=1 2 \\"},
        line_case{"line after a stopped continuation stands alone", "A = 1 \\\n2 \\ \nB = 3\n", "B",
                  "B=3"},
        line_case{"trailing whitespace trimmed", "V = tab\there \t\f\n", "V", "V=tab\there"},
        line_case{"crlf line ends", "W = w\r\nZ = z\r\n", "W", "W=w"},
        line_case{"last line without a line break", "X = 1\nY = last", "Y", "Y=last"},
        line_case{"bytes above 127 are not blanks", "N = caf\xe9 \xa0\n", "N", "N=caf\xe9 \xa0"},
        line_case{"key ignores case", "texinputs = low\n", "TEXINPUTS", "TEXINPUTS=low"},
        line_case{"first of two definitions", "X = first\nX = second\n", "X", "X=first"},
        line_case{"qualified wins though later", "T = a\nT.metrix = b\n", "T", "T=b"},
        line_case{"blanks around the dot", "T . metrix = q\n", "T", "T=q"},
        line_case{"other program's qualifier ignored", "T.other = o\nT = p\n", "T", "T=p"},
        line_case{"unknown name", "X = 1\n", "Y", "Y unset"}),
    test_support::case_name());

TEST(Cnf, ProgramQualifiedDefinitionServesOnlyItsProgram) {
    temp_tree tree;
    tree.write("texmf.cnf", "TEXINPUTS = a\nTEXINPUTS.metrix = b\n");
    // The same file serves both calls. Only the program name differs, so the qualified line must
    // be passed over for "other" and preferred for "metrix", although it comes second.
    EXPECT_EQ(values_of(tree.root(), {"TEXINPUTS"}, "metrix").out, "TEXINPUTS=b\n");
    EXPECT_EQ(values_of(tree.root(), {"TEXINPUTS"}, "other").out, "TEXINPUTS=a\n");
}

TEST(Cnf, FirstFileAlongThePathWins) {
    temp_tree tree;
    tree.write("one/texmf.cnf", "X = from-one\n");
    tree.write("two/texmf.cnf", "X = from-two\nY = only-two\n");
    // Y is defined only in the second file, so its value shows that reading does not stop at the
    // first file found; X shows that the earlier definition is kept.
    auto result = values_of(tree.path("one") + ";" + tree.path("two"), {"X", "Y"});
    EXPECT_EQ(result.out, "X=from-one\nY=only-two\n");
    // The reversed path gives the other value, so the order of the path decides and not the names
    // of the directories.
    result = values_of(tree.path("two") + ";" + tree.path("one"), {"X"});
    EXPECT_EQ(result.out, "X=from-two\n");
}

TEST(Cnf, LastLineEndingInBackslashWarnsAndKeepsTheLine) {
    temp_tree tree;
    // There is no line break after the backslash, hence no next line to join. The backslash is
    // dropped from the value, and write returns the full path that the warning quotes.
    std::string name = tree.write("texmf.cnf", "A = x\\");
    auto result = values_of(tree.root(), {"A"});
    EXPECT_EQ(result.out, "A=x\n");
    EXPECT_EQ(result.err, "warning: " + name + ": Last line ends with \\.\n");
}

// The warning must not end the loading: A comes from the file that caused it and B from the file
// after it.
TEST(Cnf, ReadingGoesOnWithTheNextFileAfterAWarning) {
    temp_tree tree;
    tree.write("one/texmf.cnf", "A = x\\");
    tree.write("two/texmf.cnf", "B = y\n");
    auto result = values_of(tree.path("one") + ";" + tree.path("two"), {"A", "B"});
    EXPECT_EQ(result.out, "A=x\nB=y\n");
}

TEST(Cnf, NoFileLeavesEveryNameUnset) {
    temp_tree tree;
    // The directory exists but holds no texmf.cnf. That is no error: the child ends with status 0
    // and writes nothing to standard error.
    auto result = values_of(tree.root(), {"TEXMF", "X"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "TEXMF unset\nX unset\n");
    EXPECT_EQ(result.err, "");
}

TEST(Cnf, OneDirectoryNamedTwiceIsReadOnce) {
    temp_tree tree;
    tree.write("texmf.cnf", "X = 1\n");
    auto result = run_child({{"TEXMFCNF", tree.root() + ";" + tree.root()}}, [] {
        trove::trv_initialize("cnf-test", "metrix");
        // Asks the table itself, because hash_lookup returns every value stored under the key.
        // trv_cnf_value gives a single value and would hide a second copy; reading the file twice
        // would make the size 2.
        auto values = trove::hash_lookup(trove::hash_get_table(trove::TRV_HASH_CNF), "X");
        std::printf("%zu\n", values.size());
        return 0;
    });
    EXPECT_EQ(result.out, "1\n");
}

// Every table lookup takes the lock of the shared block, a call into the kernel on Win32: a
// value that names another many times over looks it up once in an expansion, and the next
// expansion asks the table again.
TEST(Cnf, AnExpansionLooksEachNameUpOnce) {
    temp_tree tree;
    tree.write("texmf.cnf", "V = x\nW = $V$V$V\n");
    auto result = run_child({{"TEXMFCNF", tree.root()}}, [] {
        trove::trv_initialize("cnf-test", "metrix");
        trove::trv_cnf_value("V");  // the configuration and the databases loaded
        // Tracing starts only after the lookup above has loaded everything, so standard error
        // holds nothing but the lookups of the two expansions.
        trove::trv_debug = TRV_DEBUG_HASH;
        // W expands to $V$V$V, which gives three x, and the $V after it gives the fourth. V is
        // needed four times here but may show up in the trace only once.
        const std::string first = trove::trv_expand_variables("$W$V");
        const std::string second = trove::trv_expand_variables("$V");
        trove::trv_debug = 0;
        std::printf("%s %s\n", first.c_str(), second.c_str());
        return 0;
    });
    EXPECT_EQ(result.out, "xxxx x\n");
    const std::string v_looked_up =
        "trvdebug:hash_lookup(V.metrix) => (nil)\ntrvdebug:hash_lookup(V) => x\n";
    // A name is tried with the program's qualifier first and then plain, so each lookup leaves two
    // lines. V appears twice in all: once for the first expansion and once for the second, which
    // does not reuse the earlier answer.
    EXPECT_EQ(result.err,
              "trvdebug:hash_lookup(W.metrix) => (nil)\n"
              "trvdebug:hash_lookup(W) => $V$V$V\n" +
                  v_looked_up + v_looked_up);
}

TEST(Cnf, PathVariablesResolveFromTheEnvironmentOnlyWhileLoading) {
    temp_tree tree;
    tree.write("first/texmf.cnf", "SUB = X\n");
    tree.write("sub/texmf.cnf", "Y = from-sub\n");
    tree.write("subX/texmf.cnf", "Y = from-subX\n");
    // first/texmf.cnf sets SUB to X and is read before this element is reached. If that value were
    // used, the element would become subX; with SUB missing from the environment it becomes plain
    // sub.
    std::string path = tree.path("first") + ";" + tree.path("sub$SUB");
    EXPECT_EQ(values_of(path, {"Y"}).out, "Y=from-sub\n");
    auto with_env =
        run_child({{"TEXMFCNF", path}, {"SUB", "X"}}, [] { return print_values("metrix", {"Y"}); });
    EXPECT_EQ(with_env.out, "Y=from-subX\n");
}

TEST(Cnf, UnreadableFileIsReportedAndTheNextOneRead) {
    if (test_support::on_win32)
        GTEST_SKIP() << formats_test::no_unreadable_files;
    temp_tree tree;
    std::string name = tree.write("one/texmf.cnf", "X = locked\n");
    tree.write("two/texmf.cnf", "X = open\n");
    chmod(name.c_str(), 0);
    auto result = run_child({{"TEXMFCNF", tree.path("one") + ";" + tree.path("two")}}, [] {
        // Root can read a file whatever its mode bits say, so the child gives up its rights before
        // the lookup. The skip has to be declared by the parent, so the child reports the failure
        // through exit status 77.
        if (!formats_test::drop_root())
            return 77;
        return print_values("metrix", {"X"});
    });
    if (result.status == 77)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "X=open\n");
    // The message carries no "warning: " prefix, unlike the one for a trailing backslash, and the
    // lookup still succeeds from the second file.
    EXPECT_EQ(result.err, name + ": Permission denied\n");
}

TEST(Cnf, LookupBeforeTheProgramNameIsAProgrammingError) {
    // No trv_initialize here, so the program name is still empty. The assertion ends the child
    // inside the lookup and the return is not reached.
    auto result = run_child({}, [] {
        trove::trv_cnf_value("X");
        return 0;
    });
    EXPECT_EQ(result.status, test_support::aborted_status);
    EXPECT_EQ(result.err, "cnf: assertion failed: !trv_program_name.empty()\n");
}

TEST(Cnf, SecondProcessReusesTheTablesWithoutReadingFiles) {
    temp_tree tree;
    std::string name = tree.write("texmf.cnf", "X = shared\n");
    // A block name of its own keeps this test apart from blocks that other tests or processes use.
    const std::string shm = test_support::unique_block_name("fmt");
    test_support::background_child holder(
        test_support::built_program("trove-block-holder"), {"metrix"},
        test_support::environment_with({"TROVE_SHM_NAME=" + shm, "TEXMFCNF=" + tree.root()}));
    // The file may be removed only after the holder has loaded it into the shared block; without
    // this wait the holder might find no file at all.
    ASSERT_TRUE(holder.wait_ready());
    std::remove(name.c_str());
    // Uses the holder's block name. With the file gone, the value can come only from the tables in
    // that block, so the holder is stopped after this child has finished.
    auto result = run_child({{"TEXMFCNF", tree.root()}, {"TROVE_SHM_NAME", shm}},
                            [] { return print_values("metrix", {"X"}); });
    EXPECT_EQ(holder.stop(), 0);
    test_support::remove_blocks(shm);
    EXPECT_EQ(result.out, "X=shared\n");
}

}  // namespace
