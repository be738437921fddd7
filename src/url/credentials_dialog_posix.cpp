// Credentials on POSIX: the module argument is a provider (a function and its context).
#include "url/credentials.h"

namespace trove {

int ask_module(const trv_credentials *module, int kind, std::optional<std::string> &user,
               std::optional<std::string> &password) {
    return ask_provider(module, kind, user, password);
}

}  // namespace trove
