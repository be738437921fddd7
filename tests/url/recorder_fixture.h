// Callbacks for the C interface that record what they are given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "trove/url.h"

namespace url_test {

extern std::vector<std::string> logged;
extern std::vector<std::pair<int32_t, int32_t>> progressed;
void clear_records();
void record_log(const char *format, ...);
void record_progress(int32_t received, int32_t total);

/// A credentials provider with fixed answers that counts its calls.
struct fake_provider {
    fake_provider(int answer_, const char *user_, const char *password_)
        : answer(answer_), user(user_), password(password_) {}
    int answer = 0;                       ///< what ask returns
    const char *user = nullptr;           ///< put into *user when not null
    const char *password = nullptr;       ///< put into *password when not null
    std::vector<int> kinds;               ///< the kind of every call
    std::vector<std::string> seen_users;  ///< *user as the library passed it ("" for null)
    trv_credentials provider();
};

}  // namespace url_test
