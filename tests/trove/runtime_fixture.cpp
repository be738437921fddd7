/*
 * Turns literal text into an anchored regular expression, backslash-escaping the listed special
 * characters, so a.b becomes ^a\.b$.
 */
#include "runtime_fixture.h"

namespace runtime_fixture {

std::string exact(std::string_view text) {
    std::string pattern = "^";
    for (const char c : text) {
        if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

}  // namespace runtime_fixture
