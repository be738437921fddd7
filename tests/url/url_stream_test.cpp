/*
 * Tests how a name is split into its parts, when open_url_stream gives a stream and how a password
 * is masked for display. The splitting cases share one parameterized test, while the opening tests
 * use a temporary file or a scripted server and take a null stream as the sign of refusal. Where a
 * server should see no request from the names under test, a good request follows at the end,
 * because its thread waits for a connection.
 */
#include <gtest/gtest.h>

#include "files.h"
#include "recorder_fixture.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "url/url_stream.h"

namespace {

using trove::url_stream;

// A name and the parts expected from it. "(none)" stands for an absent part, and port 0 for a port
// that is missing or unusable.
struct parse_case {
    const char *name;
    const char *scheme;
    const char *host;
    int32_t port;
    const char *path;
};

// Keeps an absent part distinct from an empty one: the empty name has no host, but its path is
// present and empty.
std::string shown(const std::optional<std::string> &value) {
    return value ? *value : "(none)";
}

class ParseUrl : public testing::TestWithParam<parse_case> {};

TEST_P(ParseUrl, SplitsTheName) {
    const parse_case &c = GetParam();
    // The stream starts with other parts and a length, so anything that parse_url failed to
    // replace would show in the checks.
    url_stream stream("ftp://old:9/before", nullptr, URL_METHOD_DIRECT, nullptr, 0);
    stream.length = 77;
    trove::parse_url(stream, c.name);
    EXPECT_EQ(stream.url, c.name);
    EXPECT_EQ(shown(stream.scheme), c.scheme);
    EXPECT_EQ(shown(stream.host), c.host);
    EXPECT_EQ(stream.port, c.port);
    EXPECT_EQ(shown(stream.path), c.path);
    EXPECT_EQ(stream.length, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ParseUrl,
    testing::Values(parse_case{"http://example:81/dir/f", "http", "example", 81, "/dir/f"},
                    parse_case{"http://example", "http", "example", 0, "(none)"},
                    parse_case{"http://example:81", "http", "example", 81, "(none)"},
                    parse_case{"http://example/", "http", "example", 0, "/"},
                    parse_case{"http://example:x/a", "http", "example", 0, "/a"},
                    parse_case{"FTP://Host.Org/Pub/F", "FTP", "Host.Org", 0, "/Pub/F"},
                    parse_case{"ftp://u:p@h/f", "ftp", "u", 0, "/f"},
                    parse_case{"http://h/a?q=1#x", "http", "h", 0, "/a?q=1#x"},
                    parse_case{"http://h:99999999999/a", "http", "h", 0, "/a"},
                    parse_case{"c:/data/x.bin", "(none)", "(none)", 0, "c:/data/x.bin"},
                    parse_case{"", "(none)", "(none)", 0, ""}));

TEST(UrlStream, TakesTheProxyOnlyForTheProxyMethod) {
    url_stream direct("http://h/", nullptr, URL_METHOD_DIRECT, "p", 3128);
    EXPECT_FALSE(direct.proxy_host.has_value());
    EXPECT_EQ(direct.proxy_port, 0);
    url_stream proxied("http://h/", nullptr, URL_METHOD_PROXY, "p", 3128);
    EXPECT_EQ(shown(proxied.proxy_host), "p");
    EXPECT_EQ(proxied.proxy_port, 3128);
    EXPECT_FALSE(proxied.is_open());
    char byte;
    // A stream that was never opened reads as if at its end, with 0 and no error.
    EXPECT_EQ(proxied.read(&byte, 1), 0);
}

TEST(OpenUrlStream, ReadsALocalFileWithItsSize) {
    test_support::temp_tree dir;
    std::string name = dir.write("x.bin", url_test::pattern(500));
    // For a local file these methods make no difference, not even 99; URL_METHOD_NONE does, as the
    // next test shows.
    for (int32_t method : {0, 1, 2, 3, 99}) {
        auto stream = trove::open_url_stream(name, nullptr, method, nullptr, 0);
        ASSERT_NE(stream, nullptr) << method;
        EXPECT_EQ(stream->length, 500);
        std::string data(600, '\0');
        // Asking for 600 bytes of a 500-byte file gives the short count 500, and the next read
        // gives 0 for the end.
        EXPECT_EQ(stream->read(data.data(), 600), 500);
        EXPECT_EQ(data.substr(0, 500), url_test::pattern(500));
        EXPECT_EQ(stream->read(data.data(), 600), 0);
    }
}

TEST(OpenUrlStream, GivesNoStream) {
    test_support::temp_tree dir;
    std::string local = dir.write("x.bin", "x");
    struct {
        const char *name;
        int32_t method;
    } cases[] = {
        {"ftp://127.0.0.1:1/f", 2},       {"http://127.0.0.1:1/f", 2},
        {"http://127.0.0.1:1/f", -1},     {"http://127.0.0.1:1/f", URL_METHOD_NONE},
        {local.c_str(), URL_METHOD_NONE}, {"/no/such/file", URL_METHOD_DIRECT},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trove::open_url_stream(c.name, nullptr, c.method, nullptr, 0), nullptr)
            << c.name << " " << c.method;
    }
}

TEST(OpenUrlStream, RefusesNamesThatWouldSmuggleCommands) {
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "2");
    url_test::scripted_server server({url_test::answer("HTTP/1.0 200 OK\r\n\r\nx")});
    std::string port = std::to_string(server.port());
    // A line break inside the name would end the request line or FTP command early and make the
    // rest a line of its own, here an extra header or a DELE command.
    for (std::string name : {"http://127.0.0.1:" + port + "/a\r\nX-Injected: 1",
                             "ftp://127.0.0.1:" + port + "/f\nDELE g"}) {
        for (int32_t method : {0, 1, 3}) {
            EXPECT_EQ(trove::open_url_stream(name, nullptr, method, "127.0.0.1", server.port()),
                      nullptr);
        }
    }
    // The server has a single handler, so record 0 would hold an earlier request if one of the
    // refused names had reached it.
    trove::open_url_stream(server.url("/ok"), nullptr, URL_METHOD_DIRECT, nullptr, 0);
    EXPECT_EQ(server.received(0), "GET /ok HTTP/1.0\r\nHost: 127.0.0.1:" + port + "\r\n\r\n");
}

TEST(OpenUrlStream, MethodNoneMakesNoConnection) {
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "2");
    url_test::scripted_server server({url_test::answer("HTTP/1.0 200 OK\r\n\r\nx")});
    EXPECT_EQ(trove::open_url_stream(server.url("/f"), nullptr, URL_METHOD_NONE, nullptr, 0),
              nullptr);
    // Serve the one connection the server waits for, so it can stop.
    trove::open_url_stream(server.url("/f"), nullptr, URL_METHOD_DIRECT, nullptr, 0);
    EXPECT_EQ(server.connections(), 1u);
}

TEST(UrlForDisplay, MasksOnlyAPassword) {
    struct {
        const char *name;
        const char *shown;
    } cases[] = {
        {"http://u:secret@h/a", "http://u:****@h/a"},
        {"ftp://u:secret@h:21/a@b", "ftp://u:****@h:21/a@b"},
        {"http://u@h/a", "http://u@h/a"},
        {"http://h/a:b@c", "http://h/a:b@c"},
        {"http://h:80/a", "http://h:80/a"},
        {"/local/a:b@c", "/local/a:b@c"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trove::url_for_display(c.name), c.shown);
    }
}

}  // namespace
