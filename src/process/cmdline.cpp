// Splitting of command lines into commands and words, and the search for a command's program.
#include "process/cmdline.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/process.h"

namespace trove {
namespace {

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

bool is_space(char c) {
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
    // have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/// Outside quotes a word ends at the text's end or at one of these.
bool ends_word(char c) {
    return c == '\0' || std::strchr("<>| \t\n", c) != nullptr;
}

/// Just past the quote that closes the span opened at open, or nullptr when the text ends.
const char *skip_quoted_span(const char *open) {
    const char *p = open + 1;
    while (*p != *open) {
        if (*p == '\0') {
            return nullptr;
        }
        // A backslash hides either kind of quote, so "a\"b" is one span. Looking at p[1] stays
        // inside the text because *p is not the terminator here.
        p += (*p == '\\' && is_quote(p[1])) ? 2 : 1;
    }
    return p + 1;
}

cmd_token scan_word(const char *start) {
    const char *p = start;
    // Quotes may open in the middle of a word and do not end it: a" b"c is a single word, blank
    // included. The token keeps the raw text, quotes and backslashes too; unquote_word removes
    // them later.
    while (!ends_word(*p)) {
        if (is_quote(*p)) {
            p = skip_quoted_span(p);
            if (p == nullptr) {
                return {TOK_UNMATCHED, start, start + std::strlen(start)};
            }
        } else {
            p += (*p == '\\' && is_quote(p[1])) ? 2 : 1;
        }
    }
    return {TOK_WORD, start, p};
}

// Turns the tokens of one line into commands and redirect targets, each kind of token having its
// own method. For "a b < in | c > out" commands becomes {a, b} and {c}, input is "in" and output
// is "out". The results count only when run returns true, since a failure leaves whatever was
// gathered before it.
class cmdline_parser {
  public:
    explicit cmdline_parser(const char *line) : line_(line), position_(line) {}

    /// False after the failure's message.
    bool run() {
        cmd_token_kind previous = TOK_END;
        for (;;) {
            cmd_token token = next_cmd_token(position_);
            // Must move on before take, because take_target reads the redirect's target from
            // position_ itself.
            position_ = token.end;
            if (token.kind == TOK_END) {
                // pending_ is still set for a blank line and after a trailing "|", so both end
                // here as a missing command name.
                return pending_ ? fail("No command name seen.", true) : true;
            }
            if (!take(token, previous)) {
                return false;
            }
            previous = token.kind;
        }
    }

    command_list commands;
    std::optional<std::string> input;
    std::optional<std::string> output;

  private:
    bool take(const cmd_token &token, cmd_token_kind previous) {
        switch (token.kind) {
            case TOK_WORD:
                return take_word(token, previous);
            case TOK_INPUT:
                return take_target(input, "Ambiguous input redirect.");
            case TOK_OUTPUT:
            case TOK_APPEND:
                return take_target(output, "Ambiguous output redirect.");
            case TOK_PIPE:
                return take_pipe();
            // Only TOK_UNMATCHED gets here, as run handles TOK_END itself.
            default:
                return fail("Unmatched quote character.", true);
        }
    }

    bool take_word(const cmd_token &token, cmd_token_kind previous) {
        // The target was already consumed by take_target, so previous still names the redirect
        // sign. A word here is therefore a second one after it, as c in "a < b c".
        if (previous == TOK_INPUT || previous == TOK_OUTPUT) {
            return fail("Ambigous input/output redirect.", false);
        }
        if (pending_) {
            commands.emplace_back();
            pending_ = false;
        }
        commands.back().push_back(unquote_word(token.start, token.end));
        // Tests the text after unquoting, so a quoted word that begins with a parenthesis is
        // refused too.
        if (commands.back().back().starts_with('(')) {
            std::fprintf(stderr, "parse_cmdline(%s): Parenthesized groups not allowed.\n", line_);
            return false;
        }
        return true;
    }

    bool take_target(std::optional<std::string> &target, const char *ambiguous) {
        if (target) {
            return fail(ambiguous, true);
        }
        cmd_token word = next_cmd_token(position_);
        position_ = word.end;
        if (word.kind != TOK_WORD) {
            return fail("Target of redirect is not a filename.", true);
        }
        target = unquote_word(word.start, word.end);
        return true;
    }

    bool take_pipe() {
        // Output already redirected cannot also feed the next command, so "a > f | b" is refused.
        if (output) {
            return fail("Ambiguous output redirect.", true);
        }
        // No word came since the start or the last pipe, so an empty command is recorded: "a | |
        // b" yields three commands, the middle one without words.
        if (pending_) {
            commands.emplace_back();
        }
        pending_ = true;
        return true;
    }

    bool fail(const char *message, bool invalid) {
        // The message goes out before errno is set, since writing it could change errno.
        std::fputs(message, stderr);
        if (invalid) {
            errno = EINVAL;
        }
        return false;
    }

    const char *line_;
    const char *position_;
    // True while the current command has no word yet. Starting as true makes the first word create
    // the first command, so commands.back() in take_word has an element to refer to.
    bool pending_ = true;
};

/// The program's name in command: up to the closing double quote when it opens with one,
/// else up to the first white space.
std::optional<std::string> program_name_of(const char *command) {
    while (is_space(*command)) {
        ++command;
    }
    if (*command == '"') {
        // Backslashes have no special meaning here, so "C:\my dir\tex.exe" -v gives C:\my
        // dir\tex.exe.
        const char *close = std::strchr(command + 1, '"');
        if (close == nullptr) {
            std::fputs("Look_for_cmd: malformed command (\" not terminated)\n", stderr);
            return std::nullopt;
        }
        return std::string(command + 1, close);
    }
    const char *end = command;
    while (*end != '\0' && !is_space(*end)) {
        ++end;
    }
    return std::string(command, end);
}

}  // namespace

cmd_token next_cmd_token(const char *position) {
    const char *p = position;
    while (is_space(*p)) {
        ++p;
    }
    switch (*p) {
        case '\0':
            return {TOK_END, p, p};
        case '<':
            return {TOK_INPUT, p, p + 1};
        case '>':
            // Looks one character ahead so that ">>" becomes one token instead of two output
            // signs.
            return p[1] == '>' ? cmd_token{TOK_APPEND, p, p + 2} : cmd_token{TOK_OUTPUT, p, p + 1};
        case '|':
            return {TOK_PIPE, p, p + 1};
        default:
            return scan_word(p);
    }
}

std::string unquote_word(const char *start, const char *end) {
    std::string text;
    for (const char *p = start; p < end; ++p) {
        // Only a backslash directly before a quote is dropped; others stay, so C:\tex is unchanged
        // while a\"b becomes a"b. The bound on p + 1 keeps the look-ahead inside the word.
        if (*p == '\\' && p + 1 < end && is_quote(p[1])) {
            text += *++p;
        } else if (!is_quote(*p)) {
            text += *p;
        }
    }
    return text;
}

std::optional<command_list> parse_cmdline(const char *line, std::optional<std::string> *input_file,
                                          std::optional<std::string> *output_file, int &count) {
    // Cleared before parsing, so after a failure the caller finds no targets left from an earlier
    // line.
    for (std::optional<std::string> *place : {input_file, output_file}) {
        if (place != nullptr) {
            place->reset();
        }
    }
    count = 0;
    // The list grows as needed, so a line may hold any number of commands.
    cmdline_parser parser(line);
    if (!parser.run()) {
        return std::nullopt;
    }
    if (input_file != nullptr) {
        *input_file = std::move(parser.input);
    }
    if (output_file != nullptr) {
        *output_file = std::move(parser.output);
    }
    // Counted before the list is moved out on the next line.
    count = static_cast<int>(parser.commands.size());
    return std::move(parser.commands);
}

void free_commands(std::optional<command_list> &list, int count) {
    if (list) {
        for (int i = 0; i < count && i < static_cast<int>(list->size()); ++i) {
            // Swapping with an empty temporary releases the storage at once, which clear() need
            // not do. A count beyond the list's size is cut to it.
            command_words().swap((*list)[i]);
        }
    }
    list.reset();
}

int Look_for_cmd(const char *command, std::optional<std::string> &program) {
    // Reset first, so a malformed name and a program that is not found both leave nullopt and
    // return 0.
    program.reset();
    std::optional<std::string> name = program_name_of(command);
    if (name) {
        program = find_program_file(*name);
    }
    return program ? 1 : 0;
}

std::optional<std::string> find_program_file(const std::string &name) {
    if (platform::names_program_path(name)) {
        std::string path = platform::program_path(name);
        return platform::is_program_file(path) ? std::optional(std::move(path)) : std::nullopt;
    }
    // The first hit wins: directory order counts first, then the order of candidates within a
    // directory.
    for (const std::string &dir : platform::program_search_directories()) {
        for (std::string &candidate : platform::program_candidates(dir, name)) {
            if (platform::is_program_file(candidate)) {
                return std::move(candidate);
            }
        }
    }
    return std::nullopt;
}

std::string quote_arg(std::string_view word) {
    std::string quoted;
    for (char c : word) {
        // Escapes every quote so that unquote_word gives it back: say "hi" becomes "say \"hi\"",
        // with the outer pair added for the blank.
        if (is_quote(c)) {
            quoted += '\\';
        }
        quoted += c;
    }
    if (word.find(' ') != std::string_view::npos) {
        return '"' + quoted + '"';
    }
    return quoted;
}

std::string join_args(const std::vector<std::string> &words) {
    std::string line;
    for (const std::string &word : words) {
        // Compares addresses, not text, so a later word equal to the first still gets its blank.
        if (&word != &words.front()) {
            line += ' ';
        }
        line += quote_arg(word);
    }
    return line;
}

}  // namespace trove
