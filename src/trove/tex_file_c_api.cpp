// The C interface of the formats, find-file and variable lookup.
#include <cstdlib>

#include "trove/alloc.h"
#include "trove/formats.h"
#include "trove/messages.h"
#include "trove/tex_file.h"
#include "trove/trove.h"
#include "trove/variable.h"

namespace {

// The copy outlives the temporary string and belongs to the caller. No value gives null, while an
// empty value gives an allocated "".
char *new_string(const std::optional<std::string> &text) {
    return text ? trove::xstrdup(text->c_str()) : nullptr;
}

// The cast lets a negative number from a C caller fail the first test even if the enum's
// underlying type is unsigned.
bool is_valid_format(trv_file_format format) {
    return static_cast<int>(format) >= 0 && format < TRV_FMT_LAST;
}

}  // namespace

extern "C" {

// Points into a string's own buffer, so the caller must not free it.
TRV_API const char *trv_init_format(trv_file_format format) {
    return trove::trv_init_format(format).c_str();
}

TRV_API char *trv_find_file(const char *name, trv_file_format format, int must_exist) {
    TRV_ASSERT("tex-file", name);
    return new_string(trove::trv_find_file(name, format, must_exist != 0));
}

TRV_API FILE *trv_open_file(const char *name, trv_file_format format) {
    TRV_ASSERT("tex-file", name);
    return trove::trv_open_file(name, format);
}

// An out-of-range format, TRV_FMT_LAST included, yields null without touching the table.
TRV_API const char *trv_format_type_name(trv_file_format format) {
    return is_valid_format(format) ? trove::trv_format_row_of(format).type_name : nullptr;
}

TRV_API const char *const *trv_format_default_suffixes(trv_file_format format) {
    return is_valid_format(format) ? trove::trv_format_row_of(format).default_suffixes : nullptr;
}

TRV_API const char *const *trv_format_other_suffixes(trv_file_format format) {
    return is_valid_format(format) ? trove::trv_format_row_of(format).other_suffixes : nullptr;
}

// The program name must be set first, or the lookup asserts. An empty environment value falls
// through to texmf.cnf.
TRV_API char *trv_variable_value(const char *name) {
    TRV_ASSERT("variable", name);
    return new_string(trove::trv_variable_value(name));
}

}  // extern "C"
