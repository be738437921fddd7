// Until the URL streams exist, a URL name cannot be fetched.
#include "url/fetch.h"

namespace trove {

std::optional<std::string> trv_fetch_url(std::string_view) { return std::nullopt; }

}  // namespace trove
