// The property-list parser's interface: its first fatal error caught as a message.
#include "texfont/property_list.h"

#include "texfont/pl_parser.h"

namespace metrix {

pl_result read_property_list(std::string_view text, pl_kind kind) {
    pl_result result;
    pl_parser parser(text, kind);
    try {
        result.font = parser.parse();
    } catch (const pl_failure &failure) {
        result.error = pl_message{failure.at, failure.text};
    }
    result.warnings = std::move(parser.warnings);
    return result;
}

}  // namespace metrix
