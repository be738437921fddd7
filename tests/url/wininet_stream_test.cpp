#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "files.h"
#include "recorder_fixture.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "skips.h"
#include "url/credentials.h"
#include "url/wininet_stream.h"

namespace {

using test_support::scoped_env;
using url_test::answer;
using url_test::peer;
using url_test::scripted_server;

const std::string ok_body = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";

/// No proxy of the machine's own gets between the tests and their servers.
class WininetStream : public testing::Test {
  protected:
    scoped_env http_proxy{"http_proxy", nullptr};
    scoped_env ftp_proxy{"ftp_proxy", nullptr};
    scoped_env all_proxy{"all_proxy", nullptr};
    scoped_env no_proxy{"no_proxy", nullptr};
};

std::unique_ptr<trove::url_stream> open(const std::string &url,
                                        const trv_credentials *module = nullptr) {
    return trove::open_url_stream(url, module, URL_METHOD_WININET, nullptr, 0);
}

std::string read_all(trove::url_stream &stream) {
    return url_test::read_all(stream, 700);
}

bool has_line(const std::string &request, const std::string &line) {
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

/// Lets a handler that holds its connection open go once the test has seen what it waits
/// for (or after 10 s): a client that gave up need not close the connection at once (on
/// Win32 the call it abandoned keeps it until the call ends).
class release {
  public:
    void wait() {
        std::unique_lock<std::mutex> guard(lock_);
        done_.wait_for(guard, std::chrono::seconds(10), [this] { return set_; });
    }
    void now() {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
        done_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable done_;
    bool set_ = false;
};

TEST_F(WininetStream, FetchesWithTheLibrary) {
    std::string big = url_test::pattern(300000);
    scripted_server server({answer(ok_body), answer("HTTP/1.0 200 OK\r\n\r\n" + big)});
    auto stream = open(server.url("/a/b"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 5);
    EXPECT_EQ(read_all(*stream), "hello");
    auto second = open(server.url("/big"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->length, 0);
    EXPECT_EQ(read_all(*second), big);
    // The library orders the header lines as it likes: what matters is the request line, the
    // server named, and the program's name.
    const std::string request = server.received(0);
    EXPECT_EQ(request.substr(0, 19), "GET /a/b HTTP/1.1\r\n") << request;
    EXPECT_TRUE(has_line(request, "Host: 127.0.0.1:" + std::to_string(server.port()))) << request;
    EXPECT_TRUE(has_line(request, "User-Agent: Corvane")) << request;
}

/// Answers a request that carries the credentials with ok_body, any other with a challenge.
scripted_server::handler authorizing(const std::string &authorization) {
    return [authorization](peer &p) {
        if (has_line(p.read_head(), authorization)) {
            p.send(ok_body);
        } else {
            p.send("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n");
        }
    };
}

TEST_F(WininetStream, AsksTheProviderOnA401) {
    const std::string authorization = "Authorization: Basic dXNlcjpwYXNz";
    std::vector<scripted_server::handler> handlers{
        answer("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic "
               "realm=\"r\"\r\nContent-Length: 2\r\n\r\nno"),
        authorizing(authorization)};
    // WinINet answers a challenge itself once it holds the user's name: it sends the request
    // again without credentials, and only the server's second challenge brings them.
    if (!test_support::on_posix) {
        handlers.push_back(authorizing(authorization));
    }
    scripted_server server(handlers);
    url_test::fake_provider asker{0, "user", "pass"};
    trv_credentials provider = asker.provider();
    auto stream = open(server.url("/secret"), &provider);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(asker.kinds, std::vector<int>{116});
    EXPECT_EQ(read_all(*stream), "hello");
    const std::string last = server.received(handlers.size() - 1);
    EXPECT_TRUE(has_line(last, authorization)) << last;
}

TEST_F(WininetStream, FailsOnA401WithoutAProvider) {
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\n")});
    EXPECT_EQ(open(server.url("/secret")), nullptr);
    url_test::fake_provider asker{1, nullptr, nullptr};
    trv_credentials provider = asker.provider();
    scripted_server again({answer("HTTP/1.0 401 Unauthorized\r\n\r\n")});
    EXPECT_EQ(open(again.url("/secret"), &provider), nullptr);
    EXPECT_EQ(asker.kinds, std::vector<int>{116});
}

TEST_F(WininetStream, TakesTheProxyFromTheEnvironmentAndAsksFor407) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_proxy_from_environment;
    }
    scripted_server proxy({answer("HTTP/1.0 407 Proxy Authentication Required\r\n"
                                  "Proxy-Authenticate: Basic realm=\"p\"\r\n\r\n"),
                           answer(ok_body)});
    scoped_env use_proxy("http_proxy", proxy.url("").c_str());
    url_test::fake_provider asker{0, "pu", "pp"};
    trv_credentials provider = asker.provider();
    auto stream = open("http://example.invalid/f", &provider);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(asker.kinds, std::vector<int>{114});
    EXPECT_EQ(proxy.received(0).substr(0, 40), "GET http://example.invalid/f HTTP/1.1\r\nH");
    EXPECT_TRUE(has_line(proxy.received(1), "Proxy-Authorization: Basic " +
                                                trove::encode_basic_credentials("pu", "pp")));
}

TEST_F(WininetStream, FailsOnErrorsAndShortBodies) {
    scripted_server server({answer("HTTP/1.0 404 Not Found\r\nContent-Length: 2\r\n\r\nno"),
                            answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort")});
    EXPECT_EQ(open(server.url("/missing")), nullptr);
    auto stream = open(server.url("/short"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 100);
    EXPECT_EQ(read_all(*stream), "short<error>");
}

TEST_F(WininetStream, RefusesResponsesThatAreNoWholeSuccess) {
    for (const std::string &response : url_test::unsound_http_answers()) {
        scripted_server server({answer(response)});
        auto stream = open(server.url("/f"));
        const std::string got = stream ? read_all(*stream) : "<none>";
        // WinINet shows its caller no head: one cut before its blank line looks whole, with an
        // empty body. What must hold there is that nothing of it is taken as data.
        const bool head_cut = response.find("\r\n\r\n") == std::string::npos;
        if (!test_support::on_posix && head_cut) {
            EXPECT_TRUE(got == "<none>" || got == "" || got == "<error>") << got << response;
        } else {
            EXPECT_EQ(got, "<none>") << response;
        }
    }
}

TEST_F(WininetStream, EndsTheBodyAtItsAnnouncedSize) {
    scripted_server server({answer("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more")});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_all(*stream), "hello");
}

TEST_F(WininetStream, EndsAStalledBodyAtTheTimeOut) {
    // The library's own low-speed check averages over seconds: alone, it gives up on this
    // stall of a 2 s time-out after 8 s or more.
    scoped_env timeout("TROVE_NET_TIMEOUT", "2");
    release let_go;
    scripted_server server({[&let_go](peer &p) {
        p.read_head();
        p.send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'h'));
        let_go.wait();
    }});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    // Timed from the first bytes on, the stall alone: not the loading of the library nor the
    // connection, which a busy machine can make slow.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read_all(*stream), std::string(50, 'h') + "<error>");
    auto waited = std::chrono::steady_clock::now() - started;
    let_go.now();
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
}

TEST_F(WininetStream, FollowsRedirections) {
    scripted_server target({answer(ok_body)});
    scripted_server first(
        {answer("HTTP/1.0 302 Found\r\nLocation: " + target.url("/x") + "\r\n\r\n")});
    auto stream = open(first.url("/a"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_all(*stream), "hello");
}

TEST_F(WininetStream, GivesUpOnAServerThatNeverAnswers) {
    scoped_env timeout("TROVE_NET_TIMEOUT", "1");
    release let_go;
    scripted_server server({[&let_go](peer &) { let_go.wait(); }});
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open(server.url("/f")), nullptr);
    auto waited = std::chrono::steady_clock::now() - started;
    let_go.now();
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
}

TEST_F(WininetStream, IsMissingWithoutTheLibrary) {
    trove::set_internet_library_name("libno-such-internet-library.so.9");
    test_support::temp_tree dir;
    std::string local = dir.write("f", "local");
    if (!trove::internet_library_loaded()) {
        EXPECT_EQ(open("http://127.0.0.1:1/f"), nullptr);
    }
    EXPECT_NE(open(local), nullptr);  // local names need no library
    trove::set_internet_library_name(test_support::on_posix ? "libcurl.so.4" : "wininet.dll");
}

}  // namespace
