/*
 * Fetches a URL through libcurl, loaded at run time, and turns its callback-driven transfers into
 * blocking reads. The constructor obtains the session shared by the process, sets the options once
 * and runs the request until the first body bytes or the end of the transfer, so the answer is
 * judged before anyone reads. libcurl hands over bytes only while pump() runs it; they gather in
 * pending_ until read() has copied them out. A null handle_ after construction means there is
 * nothing to read.
 */
#include "url/wininet_stream.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dynamic_library.h"
#include "url/credentials.h"
#include "url/http_stream.h"
#include "url/tcp_connection.h"

namespace trove {

namespace {

// The few parts of libcurl's interface used here, with the values its ABI fixes.
using curl_handle = void;
using curl_off_t = long long;
// Must match the layout of libcurl's own message record, because the library returns pointers to
// it. data.result holds a transfer result only when msg is CURLMSG_DONE.
struct curl_message {
    int msg;
    curl_handle *easy_handle;
    union {
        void *whatever;
        int result;
    } data;
};
constexpr int CURLMSG_DONE = 1;
constexpr int CURLE_OPERATION_TIMEDOUT = 28;
constexpr long CURL_GLOBAL_DEFAULT = 3;
constexpr long CURLPROTO_HTTP = 1;
constexpr long CURLPROTO_HTTPS = 2;
constexpr long CURLPROTO_FTP = 4;
constexpr long CURLPROTO_FTPS = 8;
// Names are http:// or ftp://; a server may move them to the secure forms, never elsewhere
// (a redirection to a local file or another protocol would read what it names).
constexpr long fetch_protocols = CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS;
// In libcurl's numbering the range gives the type of the variadic argument: below 10000 a long,
// from 10000 a data pointer, from 20000 a function pointer. The compiler cannot check this, so a
// new option must be passed with exactly that type.
enum curl_option : int {
    CURLOPT_WRITEDATA = 10001,
    CURLOPT_URL = 10002,
    CURLOPT_WRITEFUNCTION = 20011,
    CURLOPT_USERAGENT = 10018,
    CURLOPT_LOW_SPEED_LIMIT = 19,
    CURLOPT_LOW_SPEED_TIME = 20,
    CURLOPT_HEADERDATA = 10029,
    CURLOPT_FOLLOWLOCATION = 52,
    CURLOPT_MAXREDIRS = 68,
    CURLOPT_CONNECTTIMEOUT = 78,
    CURLOPT_HEADERFUNCTION = 20079,
    CURLOPT_BUFFERSIZE = 98,
    CURLOPT_NOSIGNAL = 99,
    CURLOPT_PROTOCOLS = 181,
    CURLOPT_REDIR_PROTOCOLS = 182,
    CURLOPT_USERNAME = 10173,
    CURLOPT_PASSWORD = 10174,
    CURLOPT_PROXYUSERNAME = 10175,
    CURLOPT_PROXYPASSWORD = 10176,
};
// The high bits give the type the answer is written through: 0x200000 a long, 0x600000 a 64-bit
// curl_off_t. The variable passed must have that size.
constexpr int CURLINFO_RESPONSE_CODE = 0x200000 + 2;
constexpr int CURLINFO_CONTENT_LENGTH_DOWNLOAD_T = 0x600000 + 15;

struct internet_library {
    platform::dynamic_library library;
    int (*global_init)(long);
    curl_handle *(*easy_init)();
    int (*easy_setopt)(curl_handle *, int, ...);
    int (*easy_getinfo)(curl_handle *, int, ...);
    void (*easy_cleanup)(curl_handle *);
    curl_handle *(*multi_init)();
    int (*multi_add_handle)(curl_handle *, curl_handle *);
    int (*multi_remove_handle)(curl_handle *, curl_handle *);
    int (*multi_perform)(curl_handle *, int *);
    int (*multi_wait)(curl_handle *, void *, unsigned, int, int *);
    curl_message *(*multi_info_read)(curl_handle *, int *);
    int (*multi_cleanup)(curl_handle *);
};

std::string library_name = "libcurl.so.4";
// Opened by the first stream that needs it and kept for the life of the process.
std::unique_ptr<internet_library> loaded_library;
// Set only once loading, binding and global initialisation have all succeeded. The stream methods
// use it unchecked, because a non-null multi_ or handle_ implies that it is set.
internet_library *inet_session = nullptr;

// F is deduced from the field, so the symbol takes whatever signature the field declares; a wrong
// declaration there would go unnoticed until the call.
template <typename F>
bool bind(const internet_library &api, F &function, const char *name) {
    function = reinterpret_cast<F>(api.library.symbol(name));
    return function != nullptr;
}

bool bind_all(internet_library &api) {
    // Stops at the first missing symbol. The half-filled table is then discarded by session(), so
    // no caller sees a null function.
    return bind(api, api.global_init, "curl_global_init") &&
           bind(api, api.easy_init, "curl_easy_init") &&
           bind(api, api.easy_setopt, "curl_easy_setopt") &&
           bind(api, api.easy_getinfo, "curl_easy_getinfo") &&
           bind(api, api.easy_cleanup, "curl_easy_cleanup") &&
           bind(api, api.multi_init, "curl_multi_init") &&
           bind(api, api.multi_add_handle, "curl_multi_add_handle") &&
           bind(api, api.multi_remove_handle, "curl_multi_remove_handle") &&
           bind(api, api.multi_perform, "curl_multi_perform") &&
           bind(api, api.multi_wait, "curl_multi_wait") &&
           bind(api, api.multi_info_read, "curl_multi_info_read") &&
           bind(api, api.multi_cleanup, "curl_multi_cleanup");
}

/// The session of the process: the library loaded and started once, never released.
internet_library *session() {
    if (inet_session == nullptr) {
        auto api = std::make_unique<internet_library>();
        if (!api->library.load(library_name) || !bind_all(*api) ||
            api->global_init(CURL_GLOBAL_DEFAULT) != 0) {
            // Nothing is stored on failure, so the next stream starts again from loading.
            return nullptr;
        }
        loaded_library = std::move(api);
        inet_session = loaded_library.get();
    }
    return inet_session;
}

// libcurl treats a return value other than the number of bytes offered as an error and aborts the
// transfer, hence the full count here and in on_header.
size_t on_body(char *data, size_t size, size_t count, void *stream) {
    static_cast<wininet_stream *>(stream)->accept(data, size * count);
    return size * count;
}

size_t on_header(char *data, size_t size, size_t count, void *stream) {
    static_cast<wininet_stream *>(stream)->accept_header(data, size * count);
    return size * count;
}

bool is_http(const std::string &url) {
    return url.rfind("http://", 0) == 0;
}

}  // namespace

// Has an effect only until a load succeeds, since session() does not look at the name again after
// that.
void set_internet_library_name(std::string name) {
    library_name = std::move(name);
}

bool internet_library_loaded() {
    return inet_session != nullptr;
}

wininet_stream::wininet_stream(std::string_view url, const trv_credentials *module, int32_t method,
                               const char *proxy_host, int32_t proxy_port)
    : url_stream(url, module, method, proxy_host, proxy_port) {
    internet_library *api = session();
    if (api == nullptr) {
        return;
    }
    multi_ = api->multi_init();
    handle_ = api->easy_init();
    // One of the two may exist alone here: drop() frees a lone easy handle, and a lone multi_ is
    // left to the destructor.
    if (multi_ == nullptr || handle_ == nullptr) {
        drop();
        return;
    }
    start();
    // The length can be asked for only after request() has seen the final answer. A refused
    // request leaves handle_ null, which makes read() return 0.
    if (request()) {
        take_length();
    } else {
        drop();
    }
}

wininet_stream::~wininet_stream() {
    // The easy handle has to leave the multi handle before the latter is freed.
    drop();
    if (multi_ != nullptr) {
        inet_session->multi_cleanup(multi_);
    }
}

// These options stay on the handle when request() repeats the transfer, so only the credentials
// are set again for each attempt.
void wininet_stream::start() {
    internet_library &api = *inet_session;
    long timeout = network_timeout_seconds();
    api.easy_setopt(handle_, CURLOPT_URL, url.c_str());
    api.easy_setopt(handle_, CURLOPT_USERAGENT, "Corvane");
    api.easy_setopt(handle_, CURLOPT_WRITEFUNCTION, on_body);
    // The callbacks get this raw pointer back, so the stream must stay at the same address while
    // the handle lives.
    api.easy_setopt(handle_, CURLOPT_WRITEDATA, this);
    api.easy_setopt(handle_, CURLOPT_HEADERFUNCTION, on_header);
    api.easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    api.easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(handle_, CURLOPT_MAXREDIRS, static_cast<long>(20));
    api.easy_setopt(handle_, CURLOPT_PROTOCOLS, fetch_protocols);
    api.easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS, fetch_protocols);
    api.easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, timeout);
    // A transfer that stalls for the time-out is given up rather than waited for forever.
    api.easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, timeout);
    // Keeps libcurl from using signals for its time-outs, which would interfere with the handlers
    // of the host program.
    api.easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(handle_, CURLOPT_BUFFERSIZE, 102400L);
}

// Runs the transfer until it can be judged, and repeats it with new credentials after a 401 or
// 407. With a limit of 3 it would ask at most three times and send at most four requests. True
// means that read() may deliver the body.
bool wininet_stream::request() {
    for (int questions = 0;; ++questions) {
        set_credentials();
        pending_.clear();
        offset_ = 0;
        done_ = false;
        result_ = 0;
        head_complete_ = false;
        // Silence is counted from the start of the attempt, so the time spent connecting falls
        // under the same limit as a stalled body.
        last_byte_ = std::chrono::steady_clock::now();
        inet_session->multi_add_handle(multi_, handle_);
        wait_for_answer();
        // Bytes that came before a failure are delivered; the failure then ends the reading.
        if (done_ && result_ != 0 && pending_.empty()) {
            report_failure();
            return false;
        }
        long status = 0;
        if (!is_http(url) ||
            inet_session->easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) != 0) {
            return true;
        }
        if (status != 401 && status != 407) {
            // A head without its blank line is a response cut short; only a final success
            // (not an interim 1xx, nor a code the library could not read) delivers a body.
            return head_complete_ && status >= 200 && status <= 299;
        }
        // What the refusal carried is of no use: the request is made anew.
        inet_session->multi_remove_handle(multi_, handle_);
        bool proxy = status == 407;
        int kind = proxy ? IDD_PROXY_CREDENTIALS : IDD_SERVER_CREDENTIALS;
        // The limit is tested first, so the user is not asked for credentials that would never be
        // sent.
        if (questions == max_credential_requests ||
            ask_credentials(module, kind, proxy ? proxy_user : user,
                            proxy ? proxy_password : password) != 0) {
            return false;
        }
    }
}

void wininet_stream::set_credentials() {
    internet_library &api = *inet_session;
    // A name without a password, or the reverse, is not sent; the handle then keeps what it had.
    if (user && password) {
        api.easy_setopt(handle_, CURLOPT_USERNAME, user->c_str());
        api.easy_setopt(handle_, CURLOPT_PASSWORD, password->c_str());
    }
    if (proxy_user && proxy_password) {
        api.easy_setopt(handle_, CURLOPT_PROXYUSERNAME, proxy_user->c_str());
        api.easy_setopt(handle_, CURLOPT_PROXYPASSWORD, proxy_password->c_str());
    }
}

// Returns with unread bytes, with done_ set, or with both, since the last bytes and the completion
// can come in the same round.
void wininet_stream::wait_for_answer() {
    while (offset_ == pending_.size() && !done_) {
        pump();
    }
}

// One round: lets libcurl work, which may call accept() and accept_header(), collects its
// completion message, and sleeps only if neither bytes nor an end came.
void wininet_stream::pump() {
    internet_library &api = *inet_session;
    int running = 0;
    api.multi_perform(multi_, &running);
    int left = 0;
    while (curl_message *message = api.multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) {
            done_ = true;
            result_ = message->data.result;
        }
    }
    if (done_ || offset_ != pending_.size()) {
        return;
    }
    // The library's low-speed check averages over seconds; the wait for the next byte itself
    // is what the time-out bounds.
    auto silent = std::chrono::steady_clock::now() - last_byte_;
    auto limit = std::chrono::seconds(network_timeout_seconds());
    if (silent >= limit) {
        done_ = true;
        result_ = CURLE_OPERATION_TIMEDOUT;
        return;
    }
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(limit - silent).count();
    int ready = 0;
    // The cast above truncates, so one millisecond is added to keep a remainder below 1 ms from
    // becoming a wait of zero. With a limit of 30 s and 29.4 s of silence, the wait is 601 ms, and
    // the next round finds the limit passed.
    api.multi_wait(multi_, nullptr, 0, static_cast<int>(remaining < 1000 ? remaining + 1 : 1000),
                   &ready);
}

void wininet_stream::take_length() {
    // A length that is already set is kept. An unknown size (-1) or one beyond 2147483647, such as
    // 3000000000, leaves it at 0.
    curl_off_t size = -1;
    if (length == 0 &&
        inet_session->easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == 0 &&
        size > 0 && size <= INT32_MAX) {
        length = static_cast<int32_t>(size);
    }
}

void wininet_stream::report_failure() {
    // A server that refused with a reply of its own (an FTP server) has its say, as the
    // system's "Internet Error" box would show it.
    if (!is_http(url) && !last_response_.empty()) {
        std::fprintf(stderr, "Internet Error: %s\n", last_response_.c_str());
    }
}

// Safe to repeat, because handle_ is cleared; the constructor and the destructor may both call it.
// Removal comes before clean-up, as libcurl requires.
void wininet_stream::drop() {
    if (handle_ != nullptr) {
        if (multi_ != nullptr) {
            inet_session->multi_remove_handle(multi_, handle_);
        }
        inet_session->easy_cleanup(handle_);
        handle_ = nullptr;
    }
}

// Returns buffered bytes first, and the end (0) or a failure (-1) only when none are left. With
// 10000 bytes pending and a size of 8192, it returns 8192, then 1808, and only then waits for
// more.
int32_t wininet_stream::read(char *buffer, int32_t size) {
    if (handle_ == nullptr || size <= 0) {
        return 0;
    }
    if (offset_ == pending_.size()) {
        // The transfer advances only when all pending bytes are consumed, so the buffer holds no
        // more than one round brings.
        pending_.clear();
        offset_ = 0;
        wait_for_answer();
    }
    size_t count = pending_.size() - offset_;
    if (count == 0) {
        return result_ == 0 ? 0 : -1;
    }
    if (count > static_cast<size_t>(size)) {
        count = static_cast<size_t>(size);
    }
    std::memcpy(buffer, pending_.data() + offset_, count);
    offset_ += count;
    return static_cast<int32_t>(count);
}

void wininet_stream::accept(const char *data, size_t size) {
    pending_.insert(pending_.end(), data, data + size);
    last_byte_ = std::chrono::steady_clock::now();
}

void wininet_stream::accept_header(const char *data, size_t size) {
    last_byte_ = std::chrono::steady_clock::now();
    // libcurl passes one header line at a time, without a terminating NUL. Stripped of its line
    // ending, the blank line that closes a head becomes empty.
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (!line.empty()) {
        last_response_ = line;
        // Each response (an interim one, a redirection, the final one) starts a head anew.
        if (line.rfind("HTTP/", 0) == 0) {
            head_complete_ = false;
        }
    } else {
        head_complete_ = true;
    }
}

}  // namespace trove
