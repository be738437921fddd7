// Command lines split the way a simple shell does, and the program file of a command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

enum cmd_token_kind {
    TOK_WORD,
    TOK_INPUT,      // <
    TOK_OUTPUT,     // >
    TOK_APPEND,     // >>
    TOK_PIPE,       // |
    TOK_END,        // end of the text
    TOK_UNMATCHED,  // a quote without its partner
};

/// A token and its text [start, end); reading goes on at end.
struct cmd_token {
    cmd_token_kind kind;
    const char *start;
    const char *end;
};

/// The words of one command, its program first.
using command_words = std::vector<std::string>;
using command_list = std::vector<command_words>;

/// The token at position, white space skipped first.
cmd_token next_cmd_token(const char *position);
/// The word's text with its quotes removed; a quote after a backslash stays, without it.
std::string unquote_word(const char *start, const char *end);
/// The commands of line, or nullopt after a message on stderr (count is then 0). The targets
/// of "<" and of ">" or ">>" go to input_file and output_file, or are dropped when those are
/// null.
std::optional<command_list> parse_cmdline(const char *line, std::optional<std::string> *input_file,
                                          std::optional<std::string> *output_file, int &count);
/// Releases the words of the first count commands, then the list itself.
void free_commands(std::optional<command_list> &list, int count);
/// 1 and the path of the program file that the command's first word names, or 0 and nullopt.
int Look_for_cmd(const char *command, std::optional<std::string> &program);
/// The path of the program file named exactly name (searched along the program directories
/// unless name is a path of its own), or nullopt.
std::optional<std::string> find_program_file(const std::string &name);
/// A command line from words: quote_arg of each, separated by single blanks.
std::string join_args(const std::vector<std::string> &words);
/// The word with a backslash before every quote, in double quotes when it holds a blank.
std::string quote_arg(std::string_view word);

}  // namespace trove
