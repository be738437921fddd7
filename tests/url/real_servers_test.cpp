#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "desktop_fixture.h"
#include "files.h"
#include "real_servers_fixture.h"
#include "recorder_fixture.h"
#include "scoped.h"
#include "skips.h"
#include "url/ftp_stream.h"

namespace {

using url_test::real_server;
using progress_list = std::vector<std::pair<int32_t, int32_t>>;

const std::string big = url_test::pattern(3 * 1024 * 1024 + 17);

/// The three servers, started once for all tests of this program, with their files.
class Servers : public testing::Environment {
  public:
    void SetUp() override {
        test_support::set_variable("http_proxy", std::nullopt);
        test_support::set_variable("ftp_proxy", std::nullopt);
        test_support::set_variable("no_proxy", std::nullopt);
        for (const char *dir : {"www/files", "ftp/pub"}) {
            root.write(std::string(dir) + "/big.bin", big);
            root.write(std::string(dir) + "/small.txt", "small file\n");
        }
        root.write("www/secret/s.txt", "behind the door\n");
        web = real_server::web(root.root());
        proxy = real_server::proxy(root.root());
        ftp = real_server::ftp(root.root());
    }
    void TearDown() override {
        trove::ftp_forget_control();
        web.reset();
        proxy.reset();
        ftp.reset();
    }
    test_support::temp_tree root;
    std::unique_ptr<real_server> web;
    std::unique_ptr<real_server> proxy;
    std::unique_ptr<real_server> ftp;
};

Servers *servers = static_cast<Servers *>(testing::AddGlobalTestEnvironment(new Servers));

/// Stops a test whose server is missing: a failure where make check installs them.
#define NEED(server, program)                                                               \
    do {                                                                                    \
        if (servers->server == nullptr) {                                                   \
            if (url_test::servers_required() || !url_test::server_program(program).empty()) \
                FAIL() << program << " did not start";                                      \
            GTEST_SKIP() << program << " is not installed";                                 \
        }                                                                                   \
    } while (0)

std::string web_url(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(servers->web->port()) + path;
}

std::string ftp_url(const std::string &path) {
    return "ftp://127.0.0.1:" + std::to_string(servers->ftp->port()) + path;
}

#ifdef _WIN32
/// Wine's FtpGetFileSize is a stub that answers 0 for every file.
bool under_wine() {
    HMODULE system = GetModuleHandleA("ntdll.dll");
    return system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
}

/// A message box of this process with the caption, or null.
HWND own_box(const char *caption) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, caption)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) {
            return window;
        }
    }
    return nullptr;
}
#endif

/// What the failure said, as the user sees it: on Win32 the "Internet Error" box, which is
/// read and closed with OK by a thread playing the user while the action runs; on POSIX the
/// text on standard error.
std::string error_shown_by(const std::function<void()> &action) {
#ifdef _WIN32
    EXPECT_TRUE(url_test::can_make_windows()) << "no window can be made on the display";
    std::atomic<bool> done{false};
    std::string text;
    std::thread user([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < give_up) {
            if (HWND box = own_box("Internet Error")) {
                char shown[2000] = "";
                GetDlgItemTextA(box, 0xFFFF, shown, sizeof shown);
                text = shown;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    action();
    done = true;
    user.join();
    return text;
#else
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
#endif
}

class RealServers : public testing::Test {
  protected:
    void SetUp() override { url_test::clear_records(); }
    int32_t fetch(const std::string &url, int32_t method, const trv_credentials *module = nullptr,
                  bool proxied = false) {
        int32_t proxy_port = proxied ? servers->proxy->port() : 0;
        return get_url_to_file(url.c_str(), out.c_str(), 0, url_test::record_log,
                               url_test::record_progress, module, method,
                               proxied ? "127.0.0.1" : nullptr, proxy_port);
    }
    test_support::temp_tree dir;
    std::string out = dir.path("out.bin");
};

TEST_F(RealServers, WebServerFilesByEveryMethod) {
    NEED(web, "lighttpd");
    for (int32_t method : {int32_t{URL_METHOD_DIRECT}, int32_t{URL_METHOD_WININET}}) {
        url_test::clear_records();
        ASSERT_EQ(fetch(web_url("/files/big.bin"), method), 0) << servers->web->log();
        EXPECT_EQ(test_support::read_file(out), big);
        int32_t size = static_cast<int32_t>(big.size());
        EXPECT_EQ(url_test::progressed.front(), std::make_pair(0, size));
        EXPECT_EQ(url_test::progressed.back(), std::make_pair(size, size));
    }
}

TEST_F(RealServers, WebServerRedirection) {
    NEED(web, "lighttpd");
    for (int32_t method : {int32_t{URL_METHOD_DIRECT}, int32_t{URL_METHOD_WININET}}) {
        ASSERT_EQ(fetch(web_url("/old/small.txt"), method), 0) << method;
        EXPECT_EQ(test_support::read_file(out), "small file\n");
    }
}

TEST_F(RealServers, WebServerBasicAuthentication) {
    NEED(web, "lighttpd");
    for (int32_t method : {int32_t{URL_METHOD_DIRECT}, int32_t{URL_METHOD_WININET}}) {
        EXPECT_EQ(fetch(web_url("/secret/s.txt"), method), 1) << method;
        url_test::fake_provider right(0, "reader", "letmein");
        trv_credentials accepted = right.provider();
        ASSERT_EQ(fetch(web_url("/secret/s.txt"), method, &accepted), 0) << method;
        EXPECT_EQ(test_support::read_file(out), "behind the door\n");
        EXPECT_EQ(right.kinds, std::vector<int>{116});
    }
}

TEST_F(RealServers, ProxyForwardsRequests) {
    NEED(web, "lighttpd");
    NEED(proxy, "tinyproxy");
    ASSERT_EQ(fetch(web_url("/files/big.bin"), URL_METHOD_PROXY, nullptr, true), 0)
        << servers->proxy->log();
    EXPECT_EQ(test_support::read_file(out), big);
    test_support::scoped_env through(
        "http_proxy", ("http://127.0.0.1:" + std::to_string(servers->proxy->port())).c_str());
    ASSERT_EQ(fetch(web_url("/files/small.txt"), URL_METHOD_WININET), 0);
    EXPECT_EQ(test_support::read_file(out), "small file\n");
    EXPECT_EQ(fetch(web_url("/files/none"), URL_METHOD_PROXY, nullptr, true), 1);
}

TEST_F(RealServers, FtpServerAnonymousPassive) {
    NEED(ftp, "vsftpd");
    trove::ftp_forget_control();
    ASSERT_EQ(fetch(ftp_url("/pub/big.bin"), URL_METHOD_DIRECT), 0) << servers->ftp->log();
    EXPECT_EQ(test_support::read_file(out), big);
    EXPECT_EQ(url_test::progressed.front(), std::make_pair(0, 0));
    // The kept control connection serves the next names.
    ASSERT_EQ(fetch(ftp_url("/pub/small.txt"), URL_METHOD_DIRECT), 0);
    EXPECT_EQ(test_support::read_file(out), "small file\n");
    EXPECT_EQ(fetch(ftp_url("/pub/none"), URL_METHOD_DIRECT), 1);
    ASSERT_EQ(fetch(ftp_url("/pub/small.txt"), URL_METHOD_DIRECT), 0);
    trove::ftp_forget_control();
}

TEST_F(RealServers, FtpServerThroughTheSystemLibrary) {
    NEED(ftp, "vsftpd");
    ASSERT_EQ(fetch(ftp_url("/pub/big.bin"), URL_METHOD_WININET), 0);
    EXPECT_EQ(test_support::read_file(out), big);
    int32_t size = static_cast<int32_t>(big.size());
#ifdef _WIN32
    if (under_wine()) {
        size = 0;
    }
#endif
    EXPECT_EQ(url_test::progressed.front(), std::make_pair(0, size));
    // The server's own refusal is what the user is shown: the library asks for the size
    // first on POSIX, for the file itself on Win32.
    const std::string refusal = test_support::on_posix
                                    ? "Internet Error: 550 Could not get file size.\n"
                                    : "550 Failed to open file.";
    EXPECT_EQ(
        error_shown_by([&] { EXPECT_EQ(fetch(ftp_url("/pub/none"), URL_METHOD_WININET), 1); }),
        refusal);
}

}  // namespace
