// Child processes with a pipe to their standard input or from their standard output. The C
// library owns the names popen and pclose, so these live in the library's namespace; call
// them qualified (trove::pclose), since a FILE argument also finds the C library's.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace trove {

/// Starts command, its words split by parse_cmdline and its program found by Look_for_cmd, as
/// a child with a pipe: mode holds 'r' (read its standard output) or 'w' (write its standard
/// input; wins over 'r'). The parent's unbuffered end of the pipe, or nullptr.
std::FILE *popen(const char *command, const char *mode);
/// popen of words already split: words[0] names the program, and every word reaches the child
/// as one argument exactly as given.
std::FILE *popen_words(const std::vector<std::string> &words, const char *mode);
/// popen of command with one more word after its own: last reaches the child as its last
/// argument exactly as given, whatever blanks, quotes or redirection signs it holds.
std::FILE *popen_with_argument(const char *command, const std::string &last, const char *mode);
/// Closes a stream of popen and waits for its child: the child's exit code, or -1 after a
/// message.
int pclose(std::FILE *stream);

}  // namespace trove
