#include "url/http_stream.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "url/credentials.h"

namespace trove {

namespace {

bool starts_without_case(const std::string &line, const char *prefix) {
    size_t size = std::char_traits<char>::length(prefix);
    return line.size() >= size && strncasecmp(line.c_str(), prefix, size) == 0;
}

/// The effective port of a parsed name: 80 when none is given.
int32_t effective_port(int32_t port) {
    return port == 0 ? 80 : port;
}

/// The body size a Content-Length line announces, or none when its value is no count.
std::optional<int64_t> announced_size(const std::string &line) {
    size_t at = line.find_first_not_of(" \t", 15);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const char *start = line.c_str() + at;
    char *end = nullptr;
    errno = 0;
    long long value = std::strtoll(start, &end, 10);
    if (end == start || *start == '-' || *start == '+' || errno != 0 ||
        end[std::strspn(end, " \t")] != '\0') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int parse_http_status(const std::string &line) {
    // "VERSION CODE [REASON]": the code is exactly three digits, from 100 to 599.
    size_t word_end = line.find_first_of(" \t");
    if (word_end == 0 || word_end == std::string::npos) {
        return 0;
    }
    size_t at = line.find_first_not_of(" \t", word_end);
    if (at == std::string::npos || line.size() < at + 3) {
        return 0;
    }
    int code = 0;
    for (size_t i = at; i < at + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            return 0;
        }
        code = code * 10 + (line[i] - '0');
    }
    if (line.size() > at + 3 && line[at + 3] != ' ' && line[at + 3] != '\t') {
        return 0;
    }
    return code >= 100 && code <= 599 ? code : 0;
}

int32_t content_length_of(const std::string &line) {
    // The value is the first number after the first word, as "%*s %d" reads it.
    size_t at = line.find_first_of(" \t");
    if (at == std::string::npos) {
        return 0;
    }
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) {
        return 0;
    }
    const char *start = line.c_str() + at;
    char *end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    if (end == start || value < 0 || value > INT32_MAX) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

http_stream::http_stream(std::string_view url, const trv_credentials *module, int32_t method,
                         const char *proxy_host, int32_t proxy_port)
    : url_stream(url, module, method, proxy_host, proxy_port) {
    int redirections = 0;
    for (;;) {
        outcome result = attempt();
        if (result == outcome::redirected && ++redirections <= max_redirections) {
            continue;
        }
        if (result != outcome::again) {
            if (result != outcome::open) {
                connection_.reset();
            }
            return;
        }
    }
}

int32_t http_stream::read(char *buffer, int32_t size) {
    if (connection_ == nullptr) {
        return 0;
    }
    if (body_size_) {
        // Bytes past the announced size are not part of the body.
        int64_t left = *body_size_ - delivered_;
        if (left < size) {
            size = static_cast<int32_t>(left);
        }
        if (size <= 0) {
            return 0;
        }
    }
    int32_t count = tcp_read_bytes(*connection_, buffer, size);
    delivered_ += count;
    if (count == 0 && (connection_->broken || (body_size_ && delivered_ < *body_size_))) {
        return -1;  // cut short: the data did not arrive whole
    }
    return count;
}

http_stream::outcome http_stream::attempt() {
    port = effective_port(port);
    body_size_.reset();
    if (method == URL_METHOD_PROXY) {
        connection_ = tcp_open(proxy_host.value_or(""), proxy_port);
    } else {
        connection_ = tcp_open(host.value_or(""), port);
    }
    if (!tcp_is_connected(*connection_)) {
        return outcome::failed;
    }
    send_request();
    std::string line;
    if (tcp_read_whole_line(*connection_, line) != tcp_line::ok) {
        return outcome::failed;
    }
    int status = parse_http_status(line);
    if (status >= 300 && status <= 399) {
        return follow_redirection();
    }
    if (status == 401) {
        return ask_again(IDD_SERVER_CREDENTIALS);
    }
    if (status == 407) {
        return ask_again(IDD_PROXY_CREDENTIALS);
    }
    // Only a final success delivers a body: an interim 1xx, another code, or a line that
    // holds no code at all fails the stream.
    if (status < 200 || status > 299) {
        return outcome::failed;
    }
    return read_success_headers();
}

void http_stream::send_request() {
    // A name without a path asks for the server's root.
    const std::string &target = method == URL_METHOD_PROXY ? url : path ? *path : "/";
    tcp_send_format(*connection_, "GET %s HTTP/1.0\r\n", target.c_str());
    tcp_send_format(*connection_, "Host: %s:%d\r\n", host.value_or("").c_str(), port);
    if (user && password) {
        tcp_send_format(*connection_, "Authorization: Basic %s\r\n",
                        encode_basic_credentials(*user, *password).c_str());
    }
    if (proxy_user && proxy_password) {
        tcp_send_format(*connection_, "Proxy-Authorization: Basic %s\r\n",
                        encode_basic_credentials(*proxy_user, *proxy_password).c_str());
    }
    tcp_send_format(*connection_, "\r\n");
}

http_stream::outcome http_stream::follow_redirection() {
    std::string line;
    while (tcp_read_whole_line(*connection_, line) == tcp_line::ok && !line.empty()) {
        if (starts_without_case(line, "Location:")) {
            size_t value = line.find_first_not_of(" \t", 9);
            // A carriage return left inside the value would split the next request line.
            if (value == std::string::npos || line.find('\r', value) != std::string::npos) {
                return outcome::failed;
            }
            redirect_to(std::string_view(line).substr(value));
            connection_.reset();
            return host && !host->empty() ? outcome::redirected : outcome::failed;
        }
    }
    return outcome::failed;
}

void http_stream::redirect_to(std::string_view location) {
    std::string target(location);
    // A reference rooted at "/" stays on the same server; other references without a scheme
    // name no server and end the stream.
    if (target.find("://") == std::string::npos && !target.empty() && target[0] == '/') {
        target = scheme.value_or("http") + "://" + host.value_or("") + ":" + std::to_string(port) +
                 target;
    }
    std::optional<std::string> old_scheme = scheme;
    std::optional<std::string> old_host = host;
    int32_t old_port = port;
    parse_url(*this, target);
    // The server's credentials are for that server only.
    if (scheme != old_scheme || host != old_host || effective_port(port) != old_port) {
        user.reset();
        password.reset();
    }
}

http_stream::outcome http_stream::ask_again(int kind) {
    if (questions_ == max_credential_requests) {
        return outcome::failed;
    }
    ++questions_;
    bool proxy = kind == IDD_PROXY_CREDENTIALS;
    int answer =
        ask_credentials(module, kind, proxy ? proxy_user : user, proxy ? proxy_password : password);
    connection_.reset();
    return answer == 0 ? outcome::again : outcome::failed;
}

http_stream::outcome http_stream::read_success_headers() {
    std::string line;
    for (;;) {
        tcp_line result = tcp_read_whole_line(*connection_, line);
        // Headers that end without their blank line are a response cut short.
        if (result != tcp_line::ok) {
            return outcome::failed;
        }
        if (line.empty()) {
            return outcome::open;
        }
        if (starts_without_case(line, "Content-Length:")) {
            length = content_length_of(line);
            body_size_ = announced_size(line);
        }
    }
}

}  // namespace trove
