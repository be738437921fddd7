// The credential dialogs on Win32, shown for real (under Wine, on the virtual display that
// make check-win32 starts) and driven by the test from a thread of its own as a user would:
// the fields filled, then OK or Cancel pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "desktop_fixture.h"
#include "files.h"
#include "recorder_fixture.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "trove/url.h"
#include "url/credentials.h"

namespace {

using url_test::answer;
using url_test::peer;
using url_test::scripted_server;

constexpr int user_field = 1030;
constexpr int password_field = 1031;

/// libtrove.dll, which holds the templates (the test program's static library cannot: a
/// resource in an archive is never linked in).
const trv_credentials *this_module() {
    static HMODULE library =
        LoadLibraryA((std::string(TROVE_TEST_BIN_DIR) + "/libtrove.dll").c_str());
    return reinterpret_cast<const trv_credentials *>(library);
}

/// A window of this process with the caption, or null: other test programs running at the
/// same time show dialogs of the same caption.
HWND own_window(const char *caption) {
    struct search {
        const char *caption;
        HWND found;
    } s{caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &s = *reinterpret_cast<search *>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char text[128] = "";
            GetWindowTextA(window, text, sizeof text);
            if (process == GetCurrentProcessId() && std::string(text) == s.caption) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

/// The dialog with the caption once it shows, or null after 20 s or once the asking is over.
HWND wait_for_dialog(const char *caption, const std::atomic<bool> &over) {
    for (int waited = 0; waited < 2000 && !over; ++waited) {
        if (HWND dialog = own_window(caption)) {
            return dialog;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

std::string field(HWND dialog, int control) {
    char text[256] = "";
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

/// What the user saw and did in the dialog.
struct seen {
    std::atomic<bool> over{false};  ///< set by the test once the asking has returned
    bool shown = false;
    std::string user;  // the user field as the dialog opened
    bool ok_enabled_at_first = false;
    bool ok_enabled_when_filled = false;
};

/// Plays the user: waits for the dialog, reads it, types user and password, presses button.
std::thread user_at(const char *caption, std::string user, std::string password, int button,
                    seen &what) {
    return std::thread([=, &what] {
        HWND dialog = wait_for_dialog(caption, what.over);
        if (dialog == nullptr) {
            return;
        }
        what.shown = true;
        what.user = field(dialog, user_field);
        what.ok_enabled_at_first = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
        SendMessageA(GetDlgItem(dialog, user_field), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(user.c_str()));
        SendMessageA(GetDlgItem(dialog, password_field), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(password.c_str()));
        what.ok_enabled_when_filled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    });
}

class CredentialDialog : public testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "the dialogs need a display (make check-win32 starts Xvfb)";
        }
        ASSERT_NE(this_module(), nullptr) << "libtrove.dll did not load";
        // Without windows the thread playing the user would wait for a dialog in vain.
        ASSERT_TRUE(url_test::can_make_windows()) << "no window can be made on the display";
    }
};

TEST_F(CredentialDialog, ConfirmedFieldsAreTheAnswer) {
    std::optional<std::string> user = "someone", password;
    seen what;
    std::thread typing = user_at("Server authentication", "reader", "letmein", IDOK, what);
    const int result =
        trove::ask_module(this_module(), trove::IDD_SERVER_CREDENTIALS, user, password);
    what.over = true;
    typing.join();
    ASSERT_TRUE(what.shown) << "the asking gave " << result;
    EXPECT_EQ(what.user, "someone");
    EXPECT_FALSE(what.ok_enabled_at_first);  // no password yet
    EXPECT_TRUE(what.ok_enabled_when_filled);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(user, "reader");
    EXPECT_EQ(password, "letmein");
}

TEST_F(CredentialDialog, CancelIsTheAnswerWhateverWasTyped) {
    std::optional<std::string> user = "someone", password = "old";
    seen what;
    std::thread typing = user_at("Proxy authentication", "reader", "letmein", IDCANCEL, what);
    const int result =
        trove::ask_module(this_module(), trove::IDD_PROXY_CREDENTIALS, user, password);
    what.over = true;
    typing.join();
    ASSERT_TRUE(what.shown) << "the asking gave " << result;
    EXPECT_EQ(what.user, "someone");
    EXPECT_TRUE(what.ok_enabled_at_first);
    EXPECT_EQ(result, 1);
    // The fields are read at every keystroke, so the variables hold what was typed.
    EXPECT_EQ(user, "reader");
    EXPECT_EQ(password, "letmein");
}

TEST_F(CredentialDialog, ADownloadWhoseDialogIsCancelledFails) {
    test_support::temp_tree dir;
    scripted_server server(
        {answer("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\n\r\n")});
    test_support::scoped_env no_proxy("no_proxy", "127.0.0.1");
    seen what;
    std::thread typing = user_at("Server authentication", "reader", "letmein", IDCANCEL, what);
    const int32_t status =
        get_url_to_file(server.url("/secret").c_str(), dir.path("out.txt").c_str(), 0, nullptr,
                        nullptr, this_module(), URL_METHOD_DIRECT, nullptr, 0);
    what.over = true;
    typing.join();
    EXPECT_TRUE(what.shown) << "the download gave " << status;
    EXPECT_NE(status, 0);
    EXPECT_EQ(server.connections(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.txt")));
}

TEST_F(CredentialDialog, ADownloadAsksAndSendsTheAnswer) {
    test_support::temp_tree dir;
    const std::string out = dir.path("out.txt");
    std::string second_request;
    scripted_server server(
        {answer("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\n\r\n"),
         [&](peer &p) {
             second_request = p.read_head();
             p.send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
         }});
    test_support::scoped_env no_proxy("no_proxy", "127.0.0.1");
    seen what;
    std::thread typing = user_at("Server authentication", "reader", "letmein", IDOK, what);
    const int32_t status = get_url_to_file(server.url("/secret").c_str(), out.c_str(), 0, nullptr,
                                           nullptr, this_module(), URL_METHOD_DIRECT, nullptr, 0);
    what.over = true;
    typing.join();
    server.received(1);
    EXPECT_TRUE(what.shown) << "the download gave " << status;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test_support::read_file(out), "hello");
    EXPECT_NE(second_request.find("\r\nAuthorization: Basic cmVhZGVyOmxldG1laW4=\r\n"),
              std::string::npos)
        << second_request;
}

}  // namespace
