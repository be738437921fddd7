#include "trove/traced_open.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "child.h"
#include "failing_writes.h"
#include "files.h"
#include "scoped.h"
#include "sockets.h"
#include "trove/hash.h"
#include "trove/messages.h"
#include "trove/trove.h"

namespace trove {
namespace {

using test_support::scoped_env;

std::string identity(const std::FILE *f) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f)));
    return text;
}

// Downloads are recorded in the shared tables, which start-up attaches before any open.
void attach_private_shared_block() {
    static const bool attached = [] {
        test_support::set_variable("TROVE_SHM_NAME", test_support::unique_block_name("rt-open"));
        hash_memory_init();
        hash_memory_init_done();
        return true;
    }();
    (void)attached;
}

// Traces on, a private shared block, and a directory to work in.
class TracedOpen : public testing::Test {
  protected:
    void SetUp() override {
        attach_private_shared_block();
        saved_debug_ = trv_debug;
        trv_debug = TRV_DEBUG_FOPEN;
    }
    void TearDown() override { trv_debug = saved_debug_; }

    test_support::temp_tree dir;

  private:
    uint32_t saved_debug_ = 0;
};

TEST_F(TracedOpen, TracesOpenAndCloseWithTheSameIdentity) {
    const std::string name = dir.path("a.afm");
    test_support::write_file(name, "StartFontMetrics\n");
    testing::internal::CaptureStderr();
    std::FILE *f = trv_traced_fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const std::string id = identity(f);
    EXPECT_EQ(trv_traced_fclose(f), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trvdebug:fopen(" + name + ", rb) => " + id + "\ntrvdebug:fclose(" + id + ") => 0\n");
}

TEST_F(TracedOpen, FailedOpenTracesAZeroIdentity) {
    const std::string name = dir.path("missing");
    testing::internal::CaptureStderr();
    EXPECT_EQ(trv_traced_fopen(name.c_str(), "r"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trvdebug:fopen(" + name + ", r) => 0x0\n");
}

TEST_F(TracedOpen, FailedCloseTracesItsResult) {
    std::FILE *f = trv_traced_fopen(failing_writes::target(dir.root()).c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string id = identity(f);
    // Capturing flushes every stream, so the doomed write must come after it.
    testing::internal::CaptureStderr();
    failing_writes::doom(f);
    std::fputs("pending", f);
    EXPECT_EQ(trv_traced_fclose(f), EOF);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trvdebug:fclose(" + id + ") => -1\n");
}

TEST_F(TracedOpen, WithoutTheDebugBitNothingIsWritten) {
    trv_debug = TRV_DEBUG_SEARCH | TRV_DEBUG_PATHS;
    const std::string name = dir.path("quiet");
    test_support::write_file(name, "x");
    testing::internal::CaptureStderr();
    std::FILE *f = trv_traced_fopen(name.c_str(), "r");
    ASSERT_NE(f, nullptr);
    trv_traced_fclose(f);
    EXPECT_EQ(trv_traced_fopen(dir.path("none").c_str(), "r"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TracedOpen, AppendModeReachesTheFile) {
    const std::string name = dir.path("missfont.log");
    test_support::write_file(name, "one\n");
    trv_debug = 0;
    std::FILE *f = trv_traced_fopen(name.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    EXPECT_EQ(trv_traced_fclose(f), 0);
    // Opened in text mode: the platform's line ends.
    EXPECT_EQ(test_support::unix_line_ends(test_support::read_file(name)), "one\ntwo\n");
}

struct url_case {
    std::string name;
    bool is_url;
};

class TracedOpenNames : public TracedOpen, public testing::WithParamInterface<url_case> {};

// The names lead nowhere on disk and, as URLs, to a closed local port, so every open fails;
// what differs is whether a download is announced.
TEST_P(TracedOpenNames, OnlyFullUrlsAreDownloaded) {
    const std::string &name = GetParam().name;
    test_support::scoped_cwd in_tree(dir.root());
    testing::internal::CaptureStderr();
    EXPECT_EQ(trv_traced_fopen(name.c_str(), "r"), nullptr);
    const std::string download = GetParam().is_url ? "Downloading " + name + "\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              download + "trvdebug:fopen(" + name + ", r) => 0x0\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, TracedOpenNames,
                         testing::Values(url_case{"http://", false}, url_case{"ftp:/", false},
                                         url_case{"ftp://", false},
                                         url_case{"HTTP://127.0.0.1:1/a", false},
                                         url_case{"http://127.0.0.1:1/none.afm", true},
                                         url_case{"ftp://127.0.0.1:1/none.afm", true}));

TEST_F(TracedOpen, EveryOpenOfAUrlAnnouncesTheDownload) {
    const std::string url = "http://127.0.0.1:1/twice.afm";
    testing::internal::CaptureStderr();
    trv_traced_fopen(url.c_str(), "r");
    trv_traced_fopen(url.c_str(), "r");
    const std::string once = "Downloading " + url + "\ntrvdebug:fopen(" + url + ", r) => 0x0\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), once + once);
}

TEST_F(TracedOpen, APasswordInAUrlIsShownMasked) {
    const std::string url = "http://user:secret@127.0.0.1:1/font.afm";
    const std::string shown = "http://user:****@127.0.0.1:1/font.afm";
    testing::internal::CaptureStderr();
    EXPECT_EQ(trv_traced_fopen(url.c_str(), "r"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Downloading " + shown + "\ntrvdebug:fopen(" + shown + ", r) => 0x0\n");
}

TEST_F(TracedOpen, TellsAFailedDownloadFromAFailedOpen) {
    trv_debug = 0;
    struct {
        std::string name;
        std::string text;
    } cases[] = {
        // No system error tells why a download failed ("Success" is what errno would say).
        {"http://127.0.0.1:1/gone.afm", "download failed"},
        // The failed download's text does not stick to the next open.
        {dir.path("missing.afm"), "No such file or directory"},
    };
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(trv_traced_fopen(c.name.c_str(), "r"), nullptr) << c.name;
        EXPECT_EQ(trv_open_failure_text(errno), c.text) << c.name;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(trv_name_for_message("http://user:secret@127.0.0.1:1/f"),
              "http://user:****@127.0.0.1:1/f");
}

// Serves one fixed HTTP answer to every connection on 127.0.0.1, counting the requests, and
// stops waiting after a few seconds so that a test can never hang on it.
class local_http_server {
  public:
    explicit local_http_server(std::string body) : body_(std::move(body)) {
        listener_ = test_support::listen_on_loopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    local_http_server(const local_http_server &) = delete;
    local_http_server &operator=(const local_http_server &) = delete;
    ~local_http_server() {
        stop_ = true;
        thread_.join();
        test_support::close_socket(listener_);
    }
    int port() const { return port_; }
    int requests() const { return requests_; }

  private:
    void serve() {
        for (int waited = 0; !stop_ && waited < 50; ++waited) {
            const test_support::socket_id connection = test_support::accept_within(listener_, 100);
            if (connection != test_support::no_socket) {
                answer(connection);
                waited = 0;
            }
        }
    }
    void answer(test_support::socket_id connection) {
        char request[4096];
        if (test_support::readable_within(connection, 2000) &&
            test_support::receive_some(connection, request, sizeof request) > 0) {
            ++requests_;
            const std::string reply =
                "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n\r\n" +
                body_;
            test_support::send_some(connection, reply.data(), reply.size());
        }
        test_support::close_socket(connection);
    }
    std::string body_;
    int port_ = 0;
    test_support::socket_id listener_ = test_support::no_socket;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string contents_of(std::FILE *f) {
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST_F(TracedOpen, SameUrlTwiceIsAnnouncedTwiceAndFetchedOnce) {
    scoped_env no_proxy("no_proxy", "127.0.0.1"), proxy("http_proxy", std::nullopt);
    local_http_server server("StartFontMetrics 2.0\n");
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/twice.afm";
    testing::internal::CaptureStderr();
    std::FILE *first = trv_traced_fopen(url.c_str(), "r");
    std::FILE *second = trv_traced_fopen(url.c_str(), "r");
    const std::string captured = testing::internal::GetCapturedStderr();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(captured, "Downloading " + url + "\ntrvdebug:fopen(" + url + ", r) => " +
                            identity(first) + "\nDownloading " + url + "\ntrvdebug:fopen(" + url +
                            ", r) => " + identity(second) + "\n");
    EXPECT_EQ(contents_of(first), "StartFontMetrics 2.0\n");
    EXPECT_EQ(contents_of(second), "StartFontMetrics 2.0\n");
    EXPECT_EQ(server.requests(), 1);
    trv_traced_fclose(first);
    trv_traced_fclose(second);
}

TEST_F(TracedOpen, CInterfaceOpensAndClosesTheSameWay) {
    const std::string name = dir.path("c.enc");
    test_support::write_file(name, "/Enc [ ] def\n");
    testing::internal::CaptureStderr();
    FILE *f = ::trv_traced_fopen(name.c_str(), "r");
    ASSERT_NE(f, nullptr);
    const std::string id = identity(f);
    EXPECT_EQ(::trv_traced_fclose(f), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trvdebug:fopen(" + name + ", r) => " + id + "\ntrvdebug:fclose(" + id + ") => 0\n");
}

}  // namespace
}  // namespace trove
