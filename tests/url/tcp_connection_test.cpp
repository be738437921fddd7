/*
 * Tests the TCP layer against scripted servers on the loopback: reading lines and bytes through
 * the connection's window, opening and refusing connections, sending formatted text and giving up
 * after a timeout. The Base64 form of credentials is checked here too, without a server. A
 * server's handler runs on its own thread, and what it received is compared only after received
 * has joined that thread.
 */
#include <gtest/gtest.h>

#include "scoped.h"
#include "scripted_server_fixture.h"
#include "url/credentials.h"
#include "url/tcp_connection.h"

namespace {

using url_test::peer;
using url_test::scripted_server;

std::vector<std::string> read_lines(const std::string &sent) {
    // The handler may hold sent by reference, because the server's destructor joins the thread
    // before this function returns.
    scripted_server server({[&](peer &p) { p.send(sent); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    EXPECT_TRUE(trove::tcp_is_connected(*connection));
    std::vector<std::string> lines;
    while (auto line = trove::tcp_read_line(*connection)) {
        lines.emplace_back(*line);
        // Checked after each line: the used part never passes the filled part, and the filled part
        // never passes the window.
        EXPECT_LE(connection->consumed, connection->fill);
        EXPECT_LE(connection->fill, trove::tcp_window);
    }
    return lines;
}

TEST(TcpReadLine, SplitsAtLineFeedsAndDropsLineEnds) {
    struct {
        std::string sent;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\r\n\n", {"a", ""}},  // every return before the line feed goes
        {"\n", {""}},
        {"", {}},
        {std::string(1024, 'x') + std::string(10, 'y') + "\r\nz\n",
         {std::string(1024, 'x'), std::string(10, 'y'), "z"}},
        {std::string(2500, 'q'),
         {std::string(1024, 'q'), std::string(1024, 'q'), std::string(452, 'q')}},
    };
    // A line longer than 1024 bytes comes back in pieces, so 2500 bytes give 1024, 1024 and 452. A
    // lone line feed is one empty line, while no input at all gives no line.
    for (const auto &c : cases) {
        EXPECT_EQ(read_lines(c.sent), c.lines) << c.sent.substr(0, 20);
    }
}

TEST(TcpReadLine, KeepsWhatFollowsALineForTheByteReads) {
    scripted_server server({[](peer &p) { p.send("HTTP/1.0 200 OK\r\n\r\nbody bytes"); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    EXPECT_EQ(trove::tcp_read_line(*connection).value_or("?"), "HTTP/1.0 200 OK");
    EXPECT_EQ(trove::tcp_read_line(*connection).value_or("?"), "");
    // Zeroed so that the 10 bytes read are followed by a terminator when data is compared as a
    // string.
    char data[64] = {};
    EXPECT_EQ(trove::tcp_read_bytes(*connection, data, 64), 10);
    EXPECT_EQ(std::string(data), "body bytes");
    // Zero with broken unset is the plain end of the data; a timeout also gives zero, but sets
    // broken.
    EXPECT_EQ(trove::tcp_read_bytes(*connection, data, 64), 0);
    EXPECT_FALSE(connection->broken);
}

TEST(TcpReadWholeLine, JoinsTheWindowsOfOneLine) {
    // 3000 bytes need three pieces of at most 1024, so the joining happens more than once.
    std::string long_line(3000, 'h');
    std::string cut_at_return(1023, 'r');  // the CR ends one window, the LF starts the next
    scripted_server server(
        {[&](peer &p) { p.send(long_line + "\r\n" + cut_at_return + "\r\nlast\r\n"); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    std::string line;
    ASSERT_EQ(trove::tcp_read_whole_line(*connection, line), trove::tcp_line::ok);
    EXPECT_EQ(line, long_line);
    ASSERT_EQ(trove::tcp_read_whole_line(*connection, line), trove::tcp_line::ok);
    EXPECT_EQ(line, cut_at_return);
    ASSERT_EQ(trove::tcp_read_whole_line(*connection, line), trove::tcp_line::ok);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(trove::tcp_read_whole_line(*connection, line), trove::tcp_line::end);
}

TEST(TcpReadWholeLine, RefusesALineOverTheLimit) {
    // The line has a proper end, so its length alone makes the read fail.
    scripted_server server({[](peer &p) { p.send(std::string(70000, 'x') + "\r\n"); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    std::string line;
    EXPECT_EQ(trove::tcp_read_whole_line(*connection, line), trove::tcp_line::too_long);
}

TEST(TcpOpen, SendsTheFormattedTextWhole) {
    scripted_server server({[](peer &p) { p.read_line(); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    // Long enough to show a cut if the text were formatted into a small buffer of fixed size.
    std::string long_path(3000, 'p');
    trove::tcp_send_format(*connection, "GET %s %d\n", long_path.c_str(), 7);
    trove::tcp_close(*connection);
    EXPECT_FALSE(trove::tcp_is_connected(*connection));
    EXPECT_EQ(server.received(0), "GET " + long_path + " 7\n");
}

TEST(TcpOpen, ReportsAConnectionThatDidNotComeAbout) {
    int port;
    {
        // The listener finds a free port and gives it up at the end of the block, so nobody is
        // expected to answer there afterwards.
        url_test::listener closed;
        port = closed.port();
    }
    EXPECT_FALSE(trove::tcp_is_connected(*trove::tcp_open("127.0.0.1", port)));
    // The top-level domain .invalid is reserved and does not resolve, so this open fails at the
    // name lookup.
    EXPECT_FALSE(trove::tcp_is_connected(*trove::tcp_open("no-such-host.invalid", 80)));
}

TEST(TcpOpen, RefusesPortsOutsideTheRange) {
    // 65536 + the port of a listening server would reach that server if it wrapped.
    scripted_server server({[](peer &p) { p.send("hi\n"); }});
    for (int32_t port : {0, -1, 65536 + server.port()}) {
        EXPECT_FALSE(trove::tcp_is_connected(*trove::tcp_open("127.0.0.1", port))) << port;
    }
    // Shows that the port itself was good, and gives the server the one connection it waits for.
    EXPECT_TRUE(trove::tcp_is_connected(*trove::tcp_open("127.0.0.1", server.port())));
}

TEST(TcpOpen, ReadsAnAddressWithoutALookup) {
    // Each part is cut to its low 8 bits: 383 is 127 + 256.
    scripted_server server({[](peer &p) { p.send("hi\n"); }});
    auto connection = trove::tcp_open("383.0.0.1", server.port());
    ASSERT_TRUE(trove::tcp_is_connected(*connection));
    EXPECT_EQ(trove::tcp_read_line(*connection).value_or("?"), "hi");
    // The address reported is the one reached, not the text that was given.
    EXPECT_EQ(trove::tcp_peer_address(*connection).value_or("?"), "127.0.0.1");
}

TEST(TcpReadBytes, GivesUpOnAServerThatNeverAnswers) {
    // One second keeps the test short and lies well below the 10 s for which the handler waits, so
    // the client is the first to give up.
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "1");
    scripted_server server({[](peer &p) { p.wait_for_close(); }});
    auto connection = trove::tcp_open("127.0.0.1", server.port());
    char data[16];
    EXPECT_EQ(trove::tcp_read_bytes(*connection, data, 16), 0);
    EXPECT_TRUE(connection->broken);
    // Once the connection is broken, a line read gives nothing either.
    EXPECT_FALSE(trove::tcp_read_line(*connection).has_value());
    trove::tcp_close(*connection);
}

TEST(NetworkTimeout, ComesFromTheEnvironment) {
    struct {
        const char *value;
        int seconds;
    } cases[] = {{nullptr, 60}, {"5", 5}, {"0", 60}, {"-3", 60}, {"7s", 60}, {"", 60}};
    // Only a whole positive number counts. Zero, a negative number, trailing letters and empty
    // text fall back to 60, as does an unset variable.
    for (const auto &c : cases) {
        test_support::scoped_env setting("TROVE_NET_TIMEOUT", c.value);
        EXPECT_EQ(trove::network_timeout_seconds(), c.seconds) << (c.value ? c.value : "unset");
    }
}

TEST(EncodeBasicCredentials, FollowsBase64) {
    struct {
        const char *user;
        const char *password;
        const char *encoded;
    } cases[] = {
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"", "", "Og=="},
        {"a", "", "YTo="},
        {"ab", "c", "YWI6Yw=="},
        {"user", "pass", "dXNlcjpwYXNz"},
        {"\xff\xfe", "\x01", "//46AQ=="},
    };
    // The cases cover each padding length: "user:pass" has 9 bytes and needs none, "a:" has 2 and
    // ends in one sign, ":" has 1 and ends in two. The bytes 0xff and 0xfe would come out wrong if
    // they were taken as negative numbers.
    for (const auto &c : cases) {
        EXPECT_EQ(trove::encode_basic_credentials(c.user, c.password), c.encoded);
    }
}

}  // namespace
