/*
 * Keeps what the library hands to its log, progress and credentials callbacks, so that tests can
 * compare it afterwards. The log and progress records are global and grow until clear_records
 * empties them, while a fake_provider keeps its own.
 */
#include "recorder_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace url_test {

std::vector<std::string> logged;
std::vector<std::pair<int32_t, int32_t>> progressed;

void clear_records() {
    logged.clear();
    progressed.clear();
}

void record_log(const char *format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logged.emplace_back(text);
}

void record_progress(int32_t received, int32_t total) {
    progressed.emplace_back(received, total);
}

namespace {

// ask frees the strings it replaces, so the replacements come from malloc as well.
char *copy(const char *text) {
    char *result = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    std::strcpy(result, text);
    return result;
}

int ask(void *context, int kind, char **user, char **password) {
    auto *self = static_cast<fake_provider *>(context);
    self->kinds.push_back(kind);
    self->seen_users.emplace_back(*user != nullptr ? *user : "");
    if (self->user != nullptr) {
        std::free(*user);
        *user = copy(self->user);
    }
    if (self->password != nullptr) {
        std::free(*password);
        *password = copy(self->password);
    }
    return self->answer;
}

}  // namespace

trv_credentials fake_provider::provider() {
    // The context is this object's address, so the provider has to stay alive and in place while
    // the credentials are in use.
    return trv_credentials{ask, this};
}

}  // namespace url_test
