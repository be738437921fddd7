// The open and close through which every input of the library and the converter passes:
// URL names are fetched into a local file first, and both are traced under TRV_DEBUG_FOPEN.
#pragma once

#include <cstdio>
#include <string>

#include "trove/trove.h"

namespace trove {

/// The open stream, or nullptr when the file cannot be opened or the URL not fetched.
std::FILE *trv_traced_fopen(const char *name, const char *mode);
/// Why the last trv_traced_fopen gave no stream, for "NAME: TEXT" messages: "download
/// failed" when a URL could not be fetched (no system error tells that), else the system's
/// text for error.
std::string trv_open_failure_text(int error);
/// The name as a message shows it: a URL without its password.
std::string trv_name_for_message(const char *name);
/// The close's result: 0, or EOF on failure. The C function itself: argument-dependent
/// lookup on FILE would find it beside any namesake here and make every call ambiguous.
using ::trv_traced_fclose;

}  // namespace trove
