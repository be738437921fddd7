// Who supplies user names and passwords when a server (401) or a proxy (407) asks for them,
// and the Basic form in which they travel.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "trove/url.h"

namespace trove {

enum credentials_kind : int { IDD_PROXY_CREDENTIALS = 114, IDD_SERVER_CREDENTIALS = 116 };

/// Asks whoever the caller named to edit user and password: the terminal provider, else what
/// `module` is on this platform (ask_module). 0 when confirmed with both present, 1 when
/// cancelled (or confirmed without both), -1 when it could not ask.
int ask_credentials(const trv_credentials *module, int kind, std::optional<std::string> &user,
                    std::optional<std::string> &password);
/// On POSIX, module is a provider (null: the program's own, which cannot ask); on Windows it
/// is the module (HMODULE) whose dialog templates `kind` are shown (null: the program's), or
/// a provider, told apart by not being the base of a loaded module.
int ask_module(const trv_credentials *module, int kind, std::optional<std::string> &user,
               std::optional<std::string> &password);
/// Asks through the provider's own function.
int ask_provider(const trv_credentials *provider, int kind, std::optional<std::string> &user,
                 std::optional<std::string> &password);

/// Base64 (RFC 2045, no line breaks) of user ":" password.
std::string encode_basic_credentials(std::string_view user, std::string_view password);

/// The provider that asks on the controlling terminal, the password without echo.
const trv_credentials *terminal_credentials();

}  // namespace trove
