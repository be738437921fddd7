// The sub-commands of the trove command. Each gets its own arguments with its name in argv[0]
// and returns the exit status: 0 when everything asked for was found or done, 1 when
// something was not found or failed, 2 for a usage error.
#pragma once

#include "trove/trove.h"

int cmd_find(int argc, char **argv);
int cmd_path(int argc, char **argv);
int cmd_var(int argc, char **argv);
int cmd_expand(int argc, char **argv);
int cmd_status(int argc, char **argv);
int cmd_get(int argc, char **argv);
int cmd_mkdb(int argc, char **argv);
int cmd_doctor(int argc, char **argv);

/// Writes "trove: " and the message on stderr, then the hint to the help text; returns 2.
int usage_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

/// The format a user named by its type name ("afm", "PostScript header") or number (0 to
/// 44); false when there is none.
bool parse_format(const char *text, trv_file_format &format);
