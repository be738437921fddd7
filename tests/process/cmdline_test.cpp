/*
 * Checks how a command line is cut into tokens, freed of its quotes and turned into a list of
 * commands with redirections, how the program it names is looked up, and how words are quoted and
 * joined into a line again. Most checks are tables of rows run through one parameterized test
 * each; the lookup tests share a fixture with two directories on PATH. Messages go to stderr and
 * are captured around the calls, and errno counts as part of the result where parsing fails. The
 * lookup tests also change PATH and the current directory, which belong to the whole process,
 * through scoped objects.
 */
#include "process/cmdline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

#include "files.h"
#include "process_helpers.h"
#include "scoped.h"

namespace {

using process_helpers::write_script;
using test_support::scoped_cwd;
using test_support::scoped_env;
using test_support::temp_tree;
using test_support::write_file;
using trove::command_list;

// ---- tokens ------------------------------------------------------------------------------

struct token_case {
    const char *line;
    std::vector<std::pair<trove::cmd_token_kind, std::string>> tokens;
    // GoogleTest finds this function by argument-dependent lookup and uses it to show a failing
    // row. The conversion to std::string prints the escaped text alone, without the pointer value
    // that a const char * would add.
    friend void PrintTo(const token_case &c, std::ostream *os) {
        *os << testing::PrintToString(std::string(c.line));
    }
};

// Calls next_cmd_token again and again, each time from the end of the token before, and collects
// kind and raw text, quotes included. The closing TOK_END or TOK_UNMATCHED is recorded too, so a
// row must list it.
std::vector<std::pair<trove::cmd_token_kind, std::string>> all_tokens(const char *line) {
    std::vector<std::pair<trove::cmd_token_kind, std::string>> tokens;
    for (const char *p = line;;) {
        trove::cmd_token token = trove::next_cmd_token(p);
        tokens.emplace_back(token.kind, std::string(token.start, token.end));
        if (token.kind == trove::TOK_END || token.kind == trove::TOK_UNMATCHED) {
            return tokens;
        }
        // The loop ends only if each other kind of token moves p forward.
        p = token.end;
    }
}

class CmdTokens : public testing::TestWithParam<token_case> {};

TEST_P(CmdTokens, SplitsLikeTheShell) {
    EXPECT_EQ(all_tokens(GetParam().line), GetParam().tokens);
}

using enum trove::cmd_token_kind;
// Signs need no blanks around them, and two > in a row make one TOK_APPEND: ">>x" gives ">>" and
// "x". In the last row the second quote is escaped and so does not close the first, which leaves
// the whole text unmatched.
INSTANTIATE_TEST_SUITE_P(
    Lines, CmdTokens,
    testing::Values(
        token_case{"", {{TOK_END, ""}}},
        token_case{"  a<b", {{TOK_WORD, "a"}, {TOK_INPUT, "<"}, {TOK_WORD, "b"}, {TOK_END, ""}}},
        token_case{">>x>y|z",
                   {{TOK_APPEND, ">>"},
                    {TOK_WORD, "x"},
                    {TOK_OUTPUT, ">"},
                    {TOK_WORD, "y"},
                    {TOK_PIPE, "|"},
                    {TOK_WORD, "z"},
                    {TOK_END, ""}}},
        // Blanks and signs inside quotes belong to the word; the quote ends the span only.
        token_case{"'a |b'c d", {{TOK_WORD, "'a |b'c"}, {TOK_WORD, "d"}, {TOK_END, ""}}},
        token_case{"\"it\\\"s\" x", {{TOK_WORD, "\"it\\\"s\""}, {TOK_WORD, "x"}, {TOK_END, ""}}},
        token_case{"a\\\"b c", {{TOK_WORD, "a\\\"b"}, {TOK_WORD, "c"}, {TOK_END, ""}}},
        token_case{"a&b;c", {{TOK_WORD, "a&b;c"}, {TOK_END, ""}}},
        token_case{"a\tb\nc", {{TOK_WORD, "a"}, {TOK_WORD, "b"}, {TOK_WORD, "c"}, {TOK_END, ""}}},
        // Only blank, tab and line feed end a word; other white space is skipped before one.
        token_case{"\r\va\rb", {{TOK_WORD, "a\rb"}, {TOK_END, ""}}},
        token_case{"x 'abc", {{TOK_WORD, "x"}, {TOK_UNMATCHED, "'abc"}}},
        token_case{"\"a\\\"", {{TOK_UNMATCHED, "\"a\\\""}}}));

struct unquote_case {
    const char *word;
    const char *text;
    friend void PrintTo(const unquote_case &c, std::ostream *os) {
        *os << testing::PrintToString(std::string(c.word));
    }
};

class UnquoteWord : public testing::TestWithParam<unquote_case> {};

TEST_P(UnquoteWord, RemovesQuotesKeepsEscapedOnes) {
    std::string_view word = GetParam().word;
    // The word is passed as a half-open range: the second pointer is one past its last character.
    EXPECT_EQ(trove::unquote_word(word.data(), word.data() + word.size()), GetParam().text);
}

// A backslash goes only when it stands before a quote: d\"e becomes d"e, while the backslashes in
// a\\b\n all stay.
INSTANTIATE_TEST_SUITE_P(Words, UnquoteWord,
                         testing::Values(unquote_case{"\"b c\"", "b c"},
                                         unquote_case{"d\\\"e", "d\"e"},
                                         unquote_case{"\\'x\\'", "'x'"},
                                         // Every quote goes, an apostrophe inside "..." too.
                                         unquote_case{"\"don't\"", "dont"},
                                         unquote_case{"a\\\\b\\n", "a\\\\b\\n"},
                                         unquote_case{"\"\"", ""}));

// ---- parse_cmdline -----------------------------------------------------------------------

struct parse_case {
    const char *line;
    command_list commands;
    // An empty optional means that the line has no such redirection.
    std::optional<std::string> input;
    std::optional<std::string> output;
    friend void PrintTo(const parse_case &c, std::ostream *os) {
        *os << testing::PrintToString(std::string(c.line));
    }
};

class ParseCmdline : public testing::TestWithParam<parse_case> {};

TEST_P(ParseCmdline, GivesCommandsAndRedirections) {
    // The stale values and the count of -1 show that the call sets its results itself: a row
    // without redirection expects both targets emptied, not merely left alone.
    std::optional<std::string> input = "stale";
    std::optional<std::string> output = "stale";
    int count = -1;
    testing::internal::CaptureStderr();
    std::optional<command_list> commands =
        trove::parse_cmdline(GetParam().line, &input, &output, count);
    // The capture is closed before the first ASSERT, which may leave the test early; GoogleTest
    // allows only one stderr capture at a time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, GetParam().commands);
    // Empty commands count as well: "a || b" gives three, the middle one without words.
    EXPECT_EQ(count, static_cast<int>(GetParam().commands.size()));
    EXPECT_EQ(input, GetParam().input);
    EXPECT_EQ(output, GetParam().output);
}

// A word after the target of >> still joins the command, while the error table below refuses one
// after the target of > or <. A parenthesis is accepted inside or at the end of a word, or behind
// a backslash, which then stays in the word.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCmdline,
    testing::Values(parse_case{"a \"b c\" d\\\"e", {{"a", "b c", "d\"e"}}, {}, {}},
                    parse_case{"cmd < in > out", {{"cmd"}}, "in", "out"},
                    parse_case{"cmd >> out extra", {{"cmd", "extra"}}, {}, "out"},
                    parse_case{"cmd <'my in'", {{"cmd"}}, "my in", {}},
                    parse_case{"a | b", {{"a"}, {"b"}}, {}, {}},
                    parse_case{"a || b", {{"a"}, {}, {"b"}}, {}, {}},
                    parse_case{"a&b", {{"a&b"}}, {}, {}},
                    parse_case{"x \\(y z(", {{"x", "\\(y", "z("}}, {}, {}}));

// With null pointers for the targets the redirections are still parsed and taken out of the words,
// but reported nowhere.
TEST(ParseCmdlineTargets, AreDroppedWithoutPlaces) {
    int count = 0;
    std::optional<command_list> commands =
        trove::parse_cmdline("a b <x >y", nullptr, nullptr, count);
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, (command_list{{"a", "b"}}));
    EXPECT_EQ(count, 1);
}

struct parse_error_case {
    const char *line;
    std::string message;
    // Whether the failure must set errno to EINVAL; otherwise errno must stay 0.
    bool sets_einval;
    friend void PrintTo(const parse_error_case &c, std::ostream *os) {
        *os << testing::PrintToString(std::string(c.line));
    }
};

class ParseCmdlineErrors : public testing::TestWithParam<parse_error_case> {};

TEST_P(ParseCmdlineErrors, PrintMessageAndGiveNoList) {
    std::optional<std::string> input;
    std::optional<std::string> output;
    int count = -1;
    errno = 0;
    testing::internal::CaptureStderr();
    std::optional<command_list> commands =
        trove::parse_cmdline(GetParam().line, &input, &output, count);
    // Saved at once, because ending the capture works on files and may change errno.
    int error = errno;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().message);
    EXPECT_FALSE(commands);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, GetParam().sets_einval ? EINVAL : 0);
    // No target is handed out on failure, not even one read before the error, such as x in "a < x
    // < y".
    EXPECT_FALSE(input);
    EXPECT_FALSE(output);
}

// Messages are compared character by character, including whether a line feed ends them. "a > x |
// b" is refused because the output would go both to x and into the pipe. Quotes do not hide a
// leading parenthesis: '(b' is refused like (b. A pipe with nothing after it is an error, although
// an empty command between two pipes is not.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCmdlineErrors,
    testing::Values(
        parse_error_case{"cmd > out extra", "Ambigous input/output redirect.", false},
        parse_error_case{"cmd < in extra", "Ambigous input/output redirect.", false},
        parse_error_case{"<in cmd", "Ambigous input/output redirect.", false},
        parse_error_case{"a (b", "parse_cmdline(a (b): Parenthesized groups not allowed.\n", false},
        parse_error_case{"(a) b", "parse_cmdline((a) b): Parenthesized groups not allowed.\n",
                         false},
        parse_error_case{"a '(b'", "parse_cmdline(a '(b'): Parenthesized groups not allowed.\n",
                         false},
        parse_error_case{"a < x < y", "Ambiguous input redirect.", true},
        parse_error_case{"a > x >> y", "Ambiguous output redirect.", true},
        parse_error_case{"a > x | b", "Ambiguous output redirect.", true},
        parse_error_case{"a <", "Target of redirect is not a filename.", true},
        parse_error_case{"a > | b", "Target of redirect is not a filename.", true},
        parse_error_case{"", "No command name seen.", true},
        parse_error_case{"a |", "No command name seen.", true},
        parse_error_case{"< in", "No command name seen.", true},
        parse_error_case{"a \"b", "Unmatched quote character.", true}));

// ---- Look_for_cmd ------------------------------------------------------------------------

class LookForCmd : public testing::Test {
  protected:
    // PATH gets an empty element in the middle and one at the end. Shells read such an element as
    // the current directory, so the tests can check that the lookup does not.
    LookForCmd() : path_(std::string("PATH"), first_ + sep + sep + second_ + sep) {
        std::filesystem::create_directories(first_);
        std::filesystem::create_directories(second_);
    }

    /// Look_for_cmd's answer, and nothing printed.
    std::optional<std::string> look(const char *command) {
        std::optional<std::string> program = "stale";
        testing::internal::CaptureStderr();
        int found = trove::Look_for_cmd(command, program);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The return value and the optional must agree: 1 with a path, 0 with the stale value
        // cleared.
        EXPECT_EQ(found, program ? 1 : 0);
        return program;
    }

    /// Writes a program called name into dir (name.exe on Win32); the path that the search
    /// gives for it, which on Win32 is written with backslashes.
    static std::string program_in(const std::string &dir, const std::string &name) {
        std::string file = dir + "/" + process_helpers::program_file_name(name);
        write_script(file, "");
        return system_path(file);
    }

    static std::string system_path(std::string path) {
        if (!test_support::on_posix) {
            std::replace(path.begin(), path.end(), '/', '\\');
        }
        return path;
    }

    static constexpr char sep = process_helpers::path_separator;
    temp_tree root_;
    std::string first_ = root_.path("first");
    std::string second_ = root_.path("second");
    // Must stay the last member: its initialiser reads first_ and second_, which in turn need
    // root_.
    scoped_env path_;
};

TEST_F(LookForCmd, TakesTheFirstDirectoryOfPathThatHoldsTheProgram) {
    std::string second = program_in(second_, "tool");
    EXPECT_EQ(look("tool"), second);
    std::string first = program_in(first_, "tool");
    // Leading blanks and the arguments are no part of the name. The new program in the first
    // directory wins at once, so the earlier answer was not kept.
    EXPECT_EQ(look("  tool --arg x"), first);
}

TEST_F(LookForCmd, PassesOverFilesThatCannotRun) {
    if (test_support::on_posix) {
        write_file(first_ + "/tool", "#!/bin/sh\n", 0644);
    }
    // A directory that bears the program's name must be passed over like a file without execute
    // permission.
    std::filesystem::create_directories(first_ + "/" + process_helpers::program_file_name("tool2"));
    std::string tool = program_in(second_, "tool");
    std::string tool2 = program_in(second_, "tool2");
    EXPECT_EQ(look("tool"), tool);
    EXPECT_EQ(look("tool2"), tool2);
}

#ifdef _WIN32
TEST_F(LookForCmd, SearchesTheProgramsDirectoryAndPathButNotTheCurrentOneAndAddsExtensions) {
    // The current directory is never searched: a program planted there must not run.
    write_file(root_.path("tool.exe"), "");
    write_file(root_.path("tool.bat"), "");
    scoped_cwd cwd(root_.root());
    EXPECT_EQ(look("tool"), std::nullopt);
    write_file(first_ + "/tool.com", "");
    EXPECT_EQ(look("tool"), system_path(first_ + "/tool.com"));
    write_file(second_ + "/both.cmd", "");
    EXPECT_EQ(look("both"), system_path(second_ + "/both.cmd"));
    write_file(second_ + "/both.bat", "");
    // With both.cmd still beside it, .bat is tried before .cmd.
    EXPECT_EQ(look("both"), system_path(second_ + "/both.bat"));
    // A name with a dot is tried as it stands only.
    write_file(first_ + "/my.tool.exe", "");
    EXPECT_EQ(look("my.tool"), std::nullopt);
    write_file(second_ + "/my.tool", "");
    EXPECT_EQ(look("my.tool"), system_path(second_ + "/my.tool"));
    // The program's own directory comes before PATH.
    char own[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, own, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::string self(own, n);
    std::string base = self.substr(self.find_last_of("\\/") + 1);
    // The extension is cut off so that the lookup has to add it again. The rest must hold no dot,
    // since a name with a dot gets no extension.
    base.erase(base.rfind('.'));
    // A rival on PATH, so that the answer shows which directory is searched first.
    write_file(first_ + "/" + base + ".exe", "");
    EXPECT_EQ(look(base.c_str()), self);
}
#else
// The current directory holds a tool, and PATH has empty elements, yet the lookup must find
// nothing.
TEST_F(LookForCmd, NeitherSearchesTheCurrentDirectoryNorAddsExtensions) {
    write_script(root_.path("tool"), "");
    write_script(first_ + "/other.exe", "");
    scoped_cwd cwd(root_.root());
    EXPECT_EQ(look("tool"), std::nullopt);
    EXPECT_EQ(look("other"), std::nullopt);
    EXPECT_EQ(look("other.exe"), first_ + "/other.exe");
}
#endif

// A name with a directory part bypasses PATH and comes back as written, not made absolute. The
// tool in first_ would be the wrong answer to the first lookup; after the change of directory it
// is the right one for "./tool".
TEST_F(LookForCmd, UsesPathsOfTheirOwnAsTheyAre) {
    write_script(root_.path("tool"), "");
    write_script(first_ + "/tool", "");
    EXPECT_EQ(look((root_.path("tool")).c_str()), system_path(root_.path("tool")));
    EXPECT_EQ(look((root_.path("missing")).c_str()), std::nullopt);
    scoped_cwd cwd(first_);
    EXPECT_EQ(look("./tool"), system_path("./tool"));
    EXPECT_EQ(look("../tool"), system_path("../tool"));
    EXPECT_EQ(look("./missing"), std::nullopt);
}

TEST_F(LookForCmd, TakesAQuotedNameWithBlanks) {
    std::string spaced = program_in(first_, "my tool");
    // Both programs exist, so a name cut at the wrong place would find the other one: unquoted,
    // the name ends at the blank and gives "my".
    std::string cut = program_in(first_, "my");
    EXPECT_EQ(look("\"my tool\" arg"), spaced);
    EXPECT_EQ(look("my tool"), cut);
}

TEST_F(LookForCmd, FindsNothingWithoutPath) {
    write_script(first_ + "/tool", "");
    scoped_env no_path("PATH", std::nullopt);
    EXPECT_EQ(look("tool"), std::nullopt);
}

// Stands outside the fixture because its look() demands that nothing is printed.
TEST(LookForCmdErrors, ReportsAnUnterminatedQuote) {
    std::optional<std::string> program = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(trove::Look_for_cmd("  \"sh -c", program), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Look_for_cmd: malformed command (\" not terminated)\n");
    EXPECT_FALSE(program);
}

// ---- quoting -----------------------------------------------------------------------------

struct quote_case {
    std::string word;
    std::string quoted;
    friend void PrintTo(const quote_case &c, std::ostream *os) {
        *os << testing::PrintToString(c.word);
    }
};

class QuoteArg : public testing::TestWithParam<quote_case> {};

TEST_P(QuoteArg, EscapesQuotesAndEnclosesBlanks) {
    EXPECT_EQ(trove::quote_arg(GetParam().word), GetParam().quoted);
}

// Only a blank causes enclosing quotes; a tab or an empty word does not. Quotes of both kinds get
// a backslash, whether the word is enclosed or not, but a backslash itself is not doubled.
INSTANTIATE_TEST_SUITE_P(Words, QuoteArg,
                         testing::Values(quote_case{"plain", "plain"}, quote_case{"", ""},
                                         quote_case{"a b", "\"a b\""}, quote_case{"a\tb", "a\tb"},
                                         quote_case{"it's \"x\"", "\"it\\'s \\\"x\\\"\""},
                                         quote_case{"a\\b", "a\\b"}));

TEST(JoinArgs, QuotesEachWordAndSeparatesThemByOneBlank) {
    EXPECT_EQ(trove::join_args({"a b", "c\"d"}), "\"a b\" c\\\"d");
    // The empty word adds no characters of its own, so its two separators stand side by side.
    EXPECT_EQ(trove::join_args({"x", "", "y"}), "x  y");
    EXPECT_EQ(trove::join_args({}), "");
}

}  // namespace
