#include <gtest/gtest.h>

#include "recorder_fixture.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "url/credentials.h"
#include "url/http_stream.h"

namespace {

using url_test::answer;
using url_test::peer;
using url_test::scripted_server;

const std::string ok_body = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";

std::unique_ptr<trove::url_stream> open(const std::string &url,
                                        const trv_credentials *module = nullptr) {
    return trove::open_url_stream(url, module, URL_METHOD_DIRECT, nullptr, 0);
}

std::string read_all(trove::url_stream &stream) {
    return url_test::read_all(stream, 300);
}

std::string host_line(const scripted_server &server) {
    return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

TEST(HttpStream, SendsExactlyTheRequestLines) {
    scripted_server server({answer(ok_body)});
    auto stream = open(server.url("/a/b"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 5);
    EXPECT_EQ(read_all(*stream), "hello");
    EXPECT_EQ(server.received(0), "GET /a/b HTTP/1.0\r\n" + host_line(server) + "\r\n");
}

TEST(HttpStream, AsksForTheRootWhenTheNameHasNoPath) {
    scripted_server server({answer(ok_body)});
    ASSERT_NE(open("http://127.0.0.1:" + std::to_string(server.port())), nullptr);
    EXPECT_EQ(server.received(0), "GET / HTTP/1.0\r\n" + host_line(server) + "\r\n");
}

TEST(HttpStream, AsksTheProxyForTheWholeName) {
    struct {
        const char *url;
        const char *request;
    } cases[] = {
        {"http://example/a/b", "GET http://example/a/b HTTP/1.0\r\nHost: example:80\r\n\r\n"},
        {"ftp://example:121/pub/f",
         "GET ftp://example:121/pub/f HTTP/1.0\r\nHost: example:121\r\n\r\n"},
        {"ftp://example/pub/f", "GET ftp://example/pub/f HTTP/1.0\r\nHost: example:80\r\n\r\n"},
    };
    for (const auto &c : cases) {
        scripted_server proxy({answer(ok_body)});
        auto stream =
            trove::open_url_stream(c.url, nullptr, URL_METHOD_PROXY, "127.0.0.1", proxy.port());
        ASSERT_NE(stream, nullptr) << c.url;
        EXPECT_EQ(read_all(*stream), "hello");
        EXPECT_EQ(proxy.received(0), c.request);
    }
}

TEST(HttpStream, FollowsALocationHeaderOfAnyCase) {
    scripted_server target({answer(ok_body)});
    std::string moved =
        "HTTP/1.0 302 Found\r\nServer: x\r\nlocation:\t " + target.url("/x") + "\r\n\r\n";
    scripted_server first({answer(moved)});
    auto stream = open(first.url("/a"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->url, target.url("/x"));
    EXPECT_EQ(read_all(*stream), "hello");
    EXPECT_EQ(target.received(0), "GET /x HTTP/1.0\r\n" + host_line(target) + "\r\n");
}

TEST(HttpStream, FollowsARootedReferenceOnTheSameServer) {
    scripted_server server(
        {answer("HTTP/1.0 301 Moved\r\nLocation: /new\r\n\r\n"), answer(ok_body)});
    auto stream = open(server.url("/old"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(server.received(1), "GET /new HTTP/1.0\r\n" + host_line(server) + "\r\n");
}

TEST(HttpStream, FailsOnRedirectionsItCannotFollow) {
    const char *answers[] = {
        "HTTP/1.0 302 Found\r\nServer: x\r\n\r\n",
        "HTTP/1.0 302 Found\r\nLocation: other.html\r\n\r\n",
        "HTTP/1.0 302 Found\r\nLocation:\r\n\r\n",
        "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/a\rX-Injected: 1\r\n\r\n",
    };
    for (const char *response : answers) {
        scripted_server server({answer(response)});
        EXPECT_EQ(open(server.url("/a")), nullptr) << response;
        EXPECT_EQ(server.connections(), 1u);
    }
}

TEST(HttpStream, FollowsAtMostTwentyRedirections) {
    for (int redirections : {20, 21}) {
        std::vector<scripted_server::handler> handlers;
        scripted_server *self = nullptr;
        for (int i = 0; i < redirections; ++i) {
            handlers.push_back([&self, i](peer &p) {
                p.read_head();
                p.send("HTTP/1.0 302 Found\r\nLocation: " + self->url("/" + std::to_string(i)) +
                       "\r\n\r\n");
            });
        }
        handlers.push_back(answer(ok_body));
        scripted_server server(std::move(handlers));
        self = &server;
        auto stream = open(server.url("/start"));
        EXPECT_EQ(stream != nullptr, redirections == 20) << redirections;
        stream.reset();
        if (redirections == 21) {
            // The last handler was never reached; let the server stop.
            trove::tcp_open("127.0.0.1", server.port());
        }
        EXPECT_EQ(server.connections(), 21u);
    }
}

TEST(HttpStream, AsksTheProviderOnA401AndSendsTheCredentials) {
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\nno"), answer(ok_body)});
    url_test::fake_provider asker{0, "user", "pass"};
    trv_credentials provider = asker.provider();
    auto stream = open(server.url("/secret"), &provider);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(asker.kinds, std::vector<int>{116});
    EXPECT_EQ(read_all(*stream), "hello");
    EXPECT_EQ(server.received(1), "GET /secret HTTP/1.0\r\n" + host_line(server) +
                                      "Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
    EXPECT_FALSE(stream->proxy_user.has_value());
}

TEST(HttpStream, AsksTheProviderOnA407ForTheProxy) {
    scripted_server proxy(
        {answer("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"), answer(ok_body)});
    url_test::fake_provider asker{0, "pu", "pp"};
    trv_credentials provider = asker.provider();
    auto stream = trove::open_url_stream("http://example/f", &provider, URL_METHOD_PROXY,
                                         "127.0.0.1", proxy.port());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(asker.kinds, std::vector<int>{114});
    EXPECT_EQ(proxy.received(1),
              "GET http://example/f HTTP/1.0\r\nHost: example:80\r\n"
              "Proxy-Authorization: Basic " +
                  trove::encode_basic_credentials("pu", "pp") + "\r\n\r\n");
}

TEST(HttpStream, FailsWhenCredentialsAreNotGiven) {
    struct {
        int answer;
        const char *user;
        const char *password;
    } cases[] = {
        {1, "user", "pass"}, {-1, nullptr, nullptr}, {0, "user", nullptr}, {0, "", "pass"}};
    for (const char *refusal : {"HTTP/1.0 401 Unauthorized\r\n\r\n",
                                "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"}) {
        for (const auto &c : cases) {
            scripted_server server({answer(refusal)});
            url_test::fake_provider asker{c.answer, c.user, c.password};
            trv_credentials provider = asker.provider();
            EXPECT_EQ(trove::open_url_stream(server.url("/secret"), &provider, URL_METHOD_PROXY,
                                             "127.0.0.1", server.port()),
                      nullptr);
            EXPECT_EQ(asker.kinds.size(), 1u);
            EXPECT_EQ(server.connections(), 1u);
        }
        scripted_server server({answer(refusal)});
        // No provider: nobody can ask.
        EXPECT_EQ(trove::open_url_stream(server.url("/secret"), nullptr, URL_METHOD_PROXY,
                                         "127.0.0.1", server.port()),
                  nullptr);
    }
}

TEST(HttpStream, StopsAskingAProviderThatKeepsConfirmingRefusedCredentials) {
    std::vector<scripted_server::handler> handlers(21, answer("HTTP/1.0 401 Unauthorized\r\n\r\n"));
    scripted_server server(std::move(handlers));
    url_test::fake_provider asker{0, "user", "wrong"};
    trv_credentials provider = asker.provider();
    EXPECT_EQ(open(server.url("/secret"), &provider), nullptr);
    EXPECT_EQ(asker.kinds.size(), 20u);
    EXPECT_EQ(server.connections(), 21u);
}

TEST(HttpStream, SendsCredentialsOnlyToTheServerThatAskedForThem) {
    scripted_server other({answer(ok_body)});
    std::string away = "HTTP/1.0 302 Found\r\nLocation: " + other.url("/o") + "\r\n\r\n";
    scripted_server server({answer("HTTP/1.0 401 Unauthorized\r\n\r\n"),
                            answer("HTTP/1.0 302 Found\r\nLocation: /same\r\n\r\n"), answer(away)});
    url_test::fake_provider asker{0, "user", "pass"};
    trv_credentials provider = asker.provider();
    ASSERT_NE(open(server.url("/a"), &provider), nullptr);
    std::string with = "Authorization: Basic dXNlcjpwYXNz\r\n";
    EXPECT_EQ(server.received(2), "GET /same HTTP/1.0\r\n" + host_line(server) + with + "\r\n");
    EXPECT_EQ(other.received(0), "GET /o HTTP/1.0\r\n" + host_line(other) + "\r\n");
}

TEST(HttpStream, ReadsContentLength) {
    struct {
        const char *line;
        int32_t length;
    } cases[] = {
        {"Content-Length: 123", 123},      {"Content-Length:123", 0},
        {"content-length:\t 7", 7},        {"Content-Length: 2147483647", 2147483647},
        {"Content-Length: 2147483648", 0}, {"Content-Length: 99999999999999999999", 0},
        {"Content-Length: -5", 0},         {"Content-Length: ", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trove::content_length_of(c.line), c.length) << c.line;
    }
    scripted_server server({answer("HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 3\r\n\r\nabc")});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 3);
}

TEST(HttpStream, ReadsAHeaderLineLongerThanTheWindowWhole) {
    // A line of exactly 1024 bytes leaves its "\r\n" for the next window, where a reader of
    // pieces would see the blank line that ends the headers.
    std::string pad = "X-Pad: " + std::string(1024 - 7, 'p');
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\n" + pad + "\r\nContent-Length: 4\r\n\r\nbody")});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 4);
    EXPECT_EQ(read_all(*stream), "body");
}

TEST(HttpStream, FailsOnAHeaderLineOver64KiB) {
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\nX: " + std::string(70000, 'x') + "\r\n\r\nbody")});
    EXPECT_EQ(open(server.url("/f")), nullptr);
}

TEST(HttpStream, ReportsABodyCutShort) {
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b'))});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_all(*stream), std::string(40, 'b') + "<error>");
}

TEST(HttpStream, ReadsToTheEndWithoutALength) {
    scripted_server server({answer("HTTP/1.0 200 OK\r\n\r\n" + url_test::pattern(5000))});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 0);
    EXPECT_EQ(read_all(*stream), url_test::pattern(5000));
}

TEST(HttpStream, FailsOnBadAnswers) {
    const char *answers[] = {
        "garbage\r\n\r\n",
        "HTTP/1.0 404 Not Found\r\n\r\n",
        "HTTP/1.0 500 Oops\r\n\r\n",
        "HTTP/1.0 403 Forbidden\r\nContent-Length: 3\r\n\r\nno!",
        "",
    };
    for (const char *response : answers) {
        scripted_server server({answer(response)});
        EXPECT_EQ(open(server.url("/f")), nullptr) << response;
    }
}

TEST(HttpStream, RefusesResponsesThatAreNoWholeSuccess) {
    for (const std::string &response : url_test::unsound_http_answers()) {
        scripted_server server({answer(response)});
        EXPECT_EQ(open(server.url("/f")), nullptr) << response;
    }
}

TEST(HttpStream, ReadsStatusCodes) {
    struct {
        const char *line;
        int code;
    } cases[] = {
        {"HTTP/1.0 200 OK", 200},
        {"HTTP/1.1 404", 404},
        {"HTTP/1.0\t301\tMoved", 301},
        {"HTTP/1.0 4294967496", 0},
        {"HTTP/1.0 -1 x", 0},
        {"HTTP/1.0 099 x", 0},
        {"HTTP/1.0 600 x", 0},
        {"HTTP/1.0 20x OK", 0},
        {"HTTP/1.0 2000", 0},
        {"HTTP/1.0", 0},
        {" 200 OK", 0},
        {"HTTP/1.0 +20 OK", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trove::parse_http_status(c.line), c.code) << c.line;
    }
}

TEST(HttpStream, EndsTheBodyAtItsAnnouncedSize) {
    struct {
        std::string response;
        std::string body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more", "hello"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nnot the body", ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + url_test::pattern(4000),
         url_test::pattern(3000)},
        // A value that is no count tells nothing: the body runs to the end of the data.
        {"HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\nhello, and more", "hello, and more"},
    };
    for (const auto &c : cases) {
        scripted_server server({answer(c.response)});
        auto stream = open(server.url("/f"));
        ASSERT_NE(stream, nullptr) << c.response;
        EXPECT_EQ(read_all(*stream), c.body) << c.response;
    }
}

TEST(HttpStream, GivesUpOnAServerThatNeverAnswers) {
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "1");
    scripted_server server({[](peer &p) { p.wait_for_close(); }});
    EXPECT_EQ(open(server.url("/f")), nullptr);
}

TEST(HttpStream, ReportsABodyThatStalls) {
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "1");
    scripted_server server({[](peer &p) {
        p.read_head();
        p.send("HTTP/1.0 200 OK\r\n\r\npartial");
        p.wait_for_close();
    }});
    auto stream = open(server.url("/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_all(*stream), "partial<error>");
}

TEST(HttpStream, FailsWhenNothingListens) {
    int port;
    {
        url_test::listener closed;
        port = closed.port();
    }
    EXPECT_EQ(open("http://127.0.0.1:" + std::to_string(port) + "/f"), nullptr);
    EXPECT_EQ(
        trove::open_url_stream("http://example/f", nullptr, URL_METHOD_PROXY, "127.0.0.1", port),
        nullptr);
}

}  // namespace
