// The system's Internet library on Windows: WinINet, with the system's connection and proxy
// configuration, and the credential dialogs for a server (401) or a proxy (407) that asks.
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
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

/// What one call of the library left: its result and, since the library keeps them for the
/// thread that made the call, the error code and the server's last response text.
struct call_result {
    bool ok = false;
    HINTERNET handle = nullptr;
    DWORD error = ERROR_SUCCESS;
    std::string response;
    std::string data;
};

call_result failed_call() {
    call_result result;
    result.error = GetLastError();
    if (result.error == ERROR_INTERNET_EXTENDED_ERROR) {
        char text[2000];
        DWORD code = 0;
        DWORD size = sizeof text;
        if (InternetGetLastResponseInfoA(&code, text, &size)) {
            result.response.assign(text, strnlen(text, sizeof text));
        }
    }
    return result;
}

/// One thread that makes a stream's calls of the library one after another, and a stream
/// that waits for each at most the network time-out, so that it gives up on a server that
/// stops answering even where the library applies no time-out of its own (Wine's ignores
/// them). A call that outlives the wait finishes alone on the thread, which then closes the
/// handle the call got (nobody will use it) and ends; the stream that gave up takes no more
/// calls. One thread for all of a stream's calls: a thread for each read cost more than the
/// read (some 400 threads for a 3 MB download).
class call_worker {
  public:
    ~call_worker() {
        if (state_) {
            std::lock_guard<std::mutex> guard(state_->lock);
            state_->quit = true;
            state_->wake.notify_all();
        }
    }

    /// The call's result; none when it did not finish within the time-out or no thread could
    /// be had (the call then fails like one that timed out).
    std::optional<call_result> run(std::function<call_result()> call) {
        if (broken_ || (!state_ && !start())) {
            return std::nullopt;
        }
        std::unique_lock<std::mutex> guard(state_->lock);
        state_->job = std::move(call);
        state_->done = false;
        state_->wake.notify_all();
        const auto limit = std::chrono::seconds(network_timeout_seconds());
        if (!state_->finished.wait_for(guard, limit, [this] { return state_->done; })) {
            state_->abandoned = true;
            broken_ = true;
            return std::nullopt;
        }
        return std::move(state_->result);
    }

  private:
    struct shared {
        std::mutex lock;
        std::condition_variable wake, finished;
        std::function<call_result()> job;
        bool done = false, abandoned = false, quit = false;
        call_result result;
    };

    static void serve(std::shared_ptr<shared> s) {
        std::unique_lock<std::mutex> guard(s->lock);
        for (;;) {
            s->wake.wait(guard, [&s] { return s->job || s->quit; });
            if (!s->job) {
                return;
            }
            std::function<call_result()> job = std::move(s->job);
            s->job = nullptr;
            guard.unlock();
            call_result result = job();
            guard.lock();
            if (s->abandoned) {
                if (result.handle != nullptr) {
                    InternetCloseHandle(result.handle);
                }
                return;
            }
            s->result = std::move(result);
            s->done = true;
            s->finished.notify_all();
        }
    }

    bool start() {
        auto s = std::make_shared<shared>();
        try {
            std::thread(serve, s).detach();
        } catch (const std::system_error &) {
            broken_ = true;
            return false;
        }
        state_ = std::move(s);
        return true;
    }

    std::shared_ptr<shared> state_;
    bool broken_ = false;
};

/// The stream's worker, made on its first call.
call_worker &worker_of(std::shared_ptr<void> &worker) {
    if (!worker) {
        worker = std::make_shared<call_worker>();
    }
    return *static_cast<call_worker *>(worker.get());
}

/// Up to size bytes of the body, empty at its end. The library's read waits until the
/// whole buffer is filled, so only what it says is there already is asked for.
call_result read_available(HINTERNET handle, DWORD size) {
    DWORD available = 0;
    if (!InternetQueryDataAvailable(handle, &available, 0, 0)) {
        return failed_call();
    }
    call_result result;
    result.ok = true;
    result.data.resize(available < size ? available : size);
    DWORD count = 0;
    if (!result.data.empty() && !InternetReadFile(handle, result.data.data(),
                                                  static_cast<DWORD>(result.data.size()), &count)) {
        return failed_call();
    }
    result.data.resize(count);
    return result;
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

void show_last_response(const std::string &text) {
    MessageBoxA(nullptr, text.c_str(), "Internet Error", MB_OK);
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
    if (request(opened)) {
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

bool wininet_stream::send(void *opened, bool again) {
    HINTERNET request = handle_;
    const std::string name = url;
    auto sent = worker_of(worker_).run([opened, request, name, again] {
        call_result result;
        result.handle =
            again ? nullptr : InternetOpenUrlA(opened, name.c_str(), nullptr, 0, request_flags, 0);
        result.ok = again ? HttpSendRequestA(request, nullptr, 0, nullptr, 0) != FALSE
                          : result.handle != nullptr;
        if (!result.ok) {
            return failed_call();
        }
        return result;
    });
    if (sent && !again) {
        handle_ = sent->handle;
    }
    if (!sent || !sent->ok) {
        drop();
        if (sent && sent->error == ERROR_INTERNET_EXTENDED_ERROR) {
            show_last_response(sent->response);
        }
        return false;
    }
    return true;
}

bool wininet_stream::request(void *opened) {
    for (int pass = 0;; ++pass) {
        if (pass > 0) {
            set_credentials();
        }
        if (!send(opened, pass > 0)) {
            return false;
        }
        if (pass == 0) {
            set_time_outs(handle_);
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
        // A reply without a status the library could read is no answer; only a final
        // success (no interim 1xx, no code outside the three digits) delivers a body.
        if (!HttpQueryInfoA(handle_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr)) {
            return false;
        }
        if (status != 401 && status != 407) {
            return status >= 200 && status <= 299;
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
    while (read_body(buffer, sizeof buffer) > 0) {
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

int32_t wininet_stream::read_body(char *buffer, int32_t size) {
    HINTERNET handle = handle_;
    const auto wanted = static_cast<DWORD>(size);
    auto got = worker_of(worker_).run([handle, wanted] { return read_available(handle, wanted); });
    if (!got || !got->ok) {
        // Closing the request also ends a read that is still waiting for the server.
        drop();
        return -1;
    }
    std::copy(got->data.begin(), got->data.end(), buffer);
    return static_cast<int32_t>(got->data.size());
}

int32_t wininet_stream::read(char *buffer, int32_t size) {
    if (handle_ == nullptr || size <= 0) {
        return 0;
    }
    // The announced size is the whole of the data: what follows it is not taken, and an end
    // before it is a transfer cut short.
    if (length > 0 && delivered_ >= length) {
        return 0;
    }
    if (length > 0 && size > length - delivered_) {
        size = static_cast<int32_t>(length - delivered_);
    }
    const int32_t count = read_body(buffer, size);
    if (count == 0 && length > 0) {
        return -1;
    }
    delivered_ += count > 0 ? count : 0;
    return count;
}

}  // namespace trove
