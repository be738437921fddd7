// The system's Internet library on Windows: WinINet, with the system's connection and proxy
// configuration, and the credential dialogs for a server (401) or a proxy (407) that asks.
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "url/credentials.h"
#include "url/http_stream.h"
#include "url/tcp_connection.h"
#include "url/wininet_stream.h"

namespace trove {

namespace {

constexpr DWORD request_flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT |
                                INTERNET_FLAG_PASSIVE | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
static_assert(request_flags == 0xAC400100);

std::string library_name = "wininet.dll";
// Opened by the first stream that needs it and kept for the life of the process.
platform::dynamic_library *loaded_library = nullptr;
HINTERNET inet_session = nullptr;

/// A server that stops answering is given up after the network time-out rather than waited
/// for without end: set on the session and again on each request, since not every version
/// of the library hands the session's values down.
void set_time_outs(HINTERNET handle) {
    DWORD timeout = static_cast<DWORD>(network_timeout_seconds()) * 1000;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        InternetSetOptionA(handle, option, &timeout, sizeof timeout);
    }
}

HINTERNET session() {
    if (inet_session != nullptr) {
        return inet_session;
    }
    auto *library = new platform::dynamic_library;
    if (!library->load(library_name)) {
        delete library;
        return nullptr;
    }
    loaded_library = library;
    InternetAttemptConnect(0);
    inet_session = InternetOpenA("Corvane", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (inet_session != nullptr) {
        set_time_outs(inet_session);
    }
    return inet_session;
}

/// One read of the body, made by a thread of its own, so that the stream can give up on a
/// server that stops sending even where the library does not apply its receive time-out.
struct body_read {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    BOOL ok = FALSE;
    DWORD count = 0;
    std::vector<char> data;
};

/// The bytes read into buffer, or -1 after a failure or after timeout_ms without an answer.
int32_t read_within(HINTERNET handle, char *buffer, int32_t size, int timeout_ms) {
    auto job = std::make_shared<body_read>();
    job->data.resize(static_cast<size_t>(size));
    std::thread([job, handle] {
        DWORD count = 0;
        const BOOL ok = InternetReadFile(handle, job->data.data(),
                                         static_cast<DWORD>(job->data.size()), &count);
        std::lock_guard<std::mutex> guard(job->lock);
        job->ok = ok;
        job->count = count;
        job->done = true;
        job->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(job->lock);
    if (!job->finished.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                [&job] { return job->done; }) ||
        !job->ok) {
        return -1;
    }
    std::copy(job->data.begin(), job->data.begin() + job->count, buffer);
    return static_cast<int32_t>(job->count);
}

bool starts_with(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

void set_text_option(HINTERNET handle, DWORD option, const std::string &value) {
    InternetSetOptionA(handle, option, const_cast<char *>(value.data()),
                       static_cast<DWORD>(value.size()));
}

/// The decimal text's value when it is a plain count that fits, else 0.
int32_t declared_length(const char *text) {
    if (text[0] < '0' || text[0] > '9') {
        return 0;
    }
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return *end == '\0' && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

void show_last_response() {
    char text[2000];
    DWORD error = 0;
    DWORD size = sizeof text;
    if (!InternetGetLastResponseInfoA(&error, text, &size)) {
        text[0] = '\0';
    }
    MessageBoxA(nullptr, text, "Internet Error", MB_OK);
}

}  // namespace

void set_internet_library_name(std::string name) {
    library_name = std::move(name);
}

bool internet_library_loaded() {
    return inet_session != nullptr;
}

wininet_stream::wininet_stream(std::string_view url, const trv_credentials *module, int32_t method,
                               const char *proxy_host, int32_t proxy_port)
    : url_stream(url, module, method, proxy_host, proxy_port) {
    HINTERNET opened = session();
    if (opened == nullptr) {
        return;
    }
    handle_ = InternetOpenUrlA(opened, this->url.c_str(), nullptr, 0, request_flags, 0);
    if (handle_ != nullptr) {
        set_time_outs(handle_);
    }
    if (request()) {
        take_length();
    } else {
        drop();
    }
}

wininet_stream::~wininet_stream() {
    drop();
}

void wininet_stream::set_credentials() {
    if (user && password) {
        set_text_option(handle_, INTERNET_OPTION_USERNAME, *user);
        set_text_option(handle_, INTERNET_OPTION_PASSWORD, *password);
    }
    if (proxy_user && proxy_password) {
        set_text_option(handle_, INTERNET_OPTION_PROXY_USERNAME, *proxy_user);
        set_text_option(handle_, INTERNET_OPTION_PROXY_PASSWORD, *proxy_password);
    }
}

bool wininet_stream::request() {
    DWORD error = handle_ == nullptr ? GetLastError() : ERROR_SUCCESS;
    for (int pass = 0;; ++pass) {
        if (handle_ != nullptr) {
            set_credentials();
        }
        if (pass > 0 && handle_ != nullptr && !HttpSendRequestA(handle_, nullptr, 0, nullptr, 0)) {
            error = GetLastError();
            drop();
        }
        if (handle_ == nullptr) {
            if (error == ERROR_INTERNET_EXTENDED_ERROR) {
                show_last_response();
            }
            return false;
        }
        DWORD type = 0;
        DWORD size = sizeof type;
        if (!InternetQueryOptionA(handle_, INTERNET_OPTION_HANDLE_TYPE, &type, &size) ||
            (type != INTERNET_HANDLE_TYPE_CONNECT_HTTP &&
             type != INTERNET_HANDLE_TYPE_HTTP_REQUEST)) {
            return true;
        }
        DWORD status = 0;
        size = sizeof status;
        if (!HttpQueryInfoA(handle_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr)) {
            return true;
        }
        if (status != 401 && status != 407) {
            return status < 300;
        }
        drain_response();
        const bool proxy = status == 407;
        // A server that refuses every answer is not asked for ever.
        if (pass == max_credential_requests ||
            ask_credentials(module, proxy ? IDD_PROXY_CREDENTIALS : IDD_SERVER_CREDENTIALS,
                            proxy ? proxy_user : user, proxy ? proxy_password : password) != 0) {
            return false;
        }
    }
}

void wininet_stream::drain_response() {
    char buffer[1024];
    DWORD count = 0;
    while (InternetReadFile(handle_, buffer, sizeof buffer, &count) && count != 0) {
    }
}

void wininet_stream::take_length() {
    if (length != 0) {
        return;
    }
    if (starts_with(url, "http://")) {
        DWORD size = 0;
        HttpQueryInfoA(handle_, HTTP_QUERY_CONTENT_LENGTH, nullptr, &size, nullptr);
        std::string text(size + 1, '\0');
        if (size != 0 &&
            HttpQueryInfoA(handle_, HTTP_QUERY_CONTENT_LENGTH, text.data(), &size, nullptr)) {
            text.resize(size);
            length = declared_length(text.c_str());
        }
    } else if (starts_with(url, "ftp://")) {
        using size_fn = DWORD(WINAPI *)(HINTERNET, DWORD *);
        platform::dynamic_library library;
        auto file_size = library.load("wininet.dll")
                             ? reinterpret_cast<size_fn>(library.symbol("FtpGetFileSize"))
                             : nullptr;
        DWORD high = 0;
        const DWORD low = file_size != nullptr ? file_size(handle_, &high) : 0;
        // The low part, as the library reports it; a size beyond what length holds stays 0.
        length = low != INVALID_FILE_SIZE && low <= INT32_MAX ? static_cast<int32_t>(low) : 0;
    }
}

void wininet_stream::drop() {
    if (handle_ != nullptr) {
        InternetCloseHandle(handle_);
        handle_ = nullptr;
    }
}

int32_t wininet_stream::read(char *buffer, int32_t size) {
    if (handle_ == nullptr || size <= 0) {
        return 0;
    }
    const int32_t count = read_within(handle_, buffer, size, network_timeout_seconds() * 1000);
    if (count < 0) {
        // Closing the request also ends a read that is still waiting for the server.
        drop();
    }
    return count;
}

}  // namespace trove
