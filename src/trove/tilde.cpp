// "~" and "~/..." become the home directory; "~user" is left alone.
#include "platform/environment.h"
#include "trove/expand.h"

namespace trove {
namespace {

bool is_dir_sep(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string trv_expand_tilde(std::string_view name) {
    if (name.empty() || name[0] != '~') {
        return std::string(name);
    }
    std::string home = platform::get_env("HOME").value_or(".");
    if (name.size() == 1) {
        return home;
    }
    if (!is_dir_sep(name[1])) {
        return std::string(name);
    }
    // "//server/u" joined with "/x" would otherwise read as "//server/u/x" with a doubled root.
    if (home.size() >= 2 && is_dir_sep(home[0]) && is_dir_sep(home[1])) {
        home.erase(0, 1);
    }
    if (!home.empty() && is_dir_sep(home.back())) {
        return home + std::string(name.substr(2));
    }
    return home + std::string(name.substr(1));
}

}  // namespace trove
