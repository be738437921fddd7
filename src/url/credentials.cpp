/*
 * Gets a user name and password from a provider's callback and encodes the pair as Basic
 * credentials. The optionals are turned into malloc'd C strings for the callback, which may free
 * and replace them, and are then read back and freed here. The terminal provider is one such
 * callback and keeps to the same ownership rule.
 */
#include "url/credentials.h"

#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace trove {

namespace {

/// A malloc'd copy for the provider, which may free it.
char *c_copy(const std::optional<std::string> &value) {
    // An absent value goes out as null. A failed malloc gives null too, so take later reads it as
    // absent.
    if (!value) {
        return nullptr;
    }
    char *copy = static_cast<char *>(std::malloc(value->size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, value->c_str(), value->size() + 1);
    }
    return copy;
}

/// Takes back a provider's string; an empty one counts as absent, as an empty edit field.
std::optional<std::string> take(char *value) {
    std::optional<std::string> result;
    if (value != nullptr && *value != '\0') {
        result = value;
    }
    std::free(value);
    return result;
}

char *malloc_copy(const std::string &text) {
    return c_copy(std::optional<std::string>(text));
}

int ask_on_terminal(void *, int kind, char **user, char **password) {
    std::string whom = kind == IDD_PROXY_CREDENTIALS ? "proxy" : "server";
    std::string prompt = "User name for the " + whom;
    if (*user != nullptr) {
        prompt += std::string(" [") + *user + "]";
    }
    auto name = platform::ask_terminal(prompt + ": ", true);
    if (!name) {
        return 1;
    }
    // Both answers are in hand before either string is replaced, so giving up at this prompt
    // leaves the caller's values as they were.
    auto secret = platform::ask_terminal("Password for the " + whom + ": ", false);
    if (!secret) {
        return 1;
    }
    // An empty answer keeps the name offered in brackets. An empty password is stored as "", which
    // take turns into absent, so ask_provider reports 1.
    if (!name->empty()) {
        std::free(*user);
        *user = malloc_copy(*name);
    }
    std::free(*password);
    *password = malloc_copy(*secret);
    return 0;
}

const trv_credentials terminal_provider = {ask_on_terminal, nullptr};

}  // namespace

int ask_credentials(const trv_credentials *module, int kind, std::optional<std::string> &user,
                    std::optional<std::string> &password) {
    // The terminal provider is recognised by its address and bypasses the platform's ask_module.
    return module == terminal_credentials() ? ask_provider(module, kind, user, password)
                                            : ask_module(module, kind, user, password);
}

int ask_provider(const trv_credentials *module, int kind, std::optional<std::string> &user,
                 std::optional<std::string> &password) {
    if (module == nullptr || module->ask == nullptr) {
        return -1;
    }
    char *user_text = c_copy(user);
    char *password_text = c_copy(password);
    int result = module->ask(module->context, kind, &user_text, &password_text);
    // Both strings are taken back whatever the result, so they are freed and the caller sees edits
    // even after a cancel.
    user = take(user_text);
    password = take(password_text);
    if (result == 0 && !(user && password)) {
        return 1;
    }
    return result == 0 ? 0 : (result < 0 ? -1 : 1);
}

std::string encode_basic_credentials(std::string_view user, std::string_view password) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = std::string(user) + ":" + std::string(password);
    std::string encoded;
    encoded.reserve((text.size() + 2) / 3 * 4);
    // Three bytes become four characters: "a:b" gives "YTpi", while the two bytes of "a:" give
    // "YTo=".
    for (size_t i = 0; i < text.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(text[i]) << 16;
        size_t left = text.size() - i;
        if (left > 1) {
            group |= static_cast<uint8_t>(text[i + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<uint8_t>(text[i + 2]);
        }
        encoded += alphabet[(group >> 18) & 63];
        encoded += alphabet[(group >> 12) & 63];
        encoded += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        encoded += left > 2 ? alphabet[group & 63] : '=';
    }
    return encoded;
}

const trv_credentials *terminal_credentials() {
    return &terminal_provider;
}

}  // namespace trove
