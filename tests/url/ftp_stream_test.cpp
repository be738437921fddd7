#include <gtest/gtest.h>
#include <unistd.h>

#include "scoped.h"
#include "scripted_server_fixture.h"
#include "url/ftp_stream.h"

namespace {

using url_test::listener;
using url_test::peer;
using url_test::scripted_server;

/// Answers one PASV with a reply naming a foreign address and the port of a real data
/// listener, then serves RETR from it and ends with the completion reply; a missing file gets
/// 550.
void serve_transfer(peer &p, const std::string &content, bool exists = true,
                    const std::string &completion = "226 Transfer complete.\r\n") {
    listener data;
    p.read_line();  // PASV
    p.send("227 Entering Passive Mode (10,1,2,3," + std::to_string(data.port() / 256) + "," +
           std::to_string(data.port() % 256) + ")\r\n");
    p.read_line();  // RETR
    if (!exists) {
        p.send("550 No such file.\r\n");
        return;
    }
    p.send("150 Opening BINARY mode data connection.\r\n");
    const test_support::socket_id fd = data.accept_one();
    std::string record;
    std::mutex lock;
    peer data_peer(fd, record, lock);
    data_peer.send(content);
    test_support::shut_and_close(fd);
    p.send(completion);
}

void log_in(peer &p, bool password_wanted = true) {
    p.send("220-Welcome\r\n220-to the test\r\n220 ready\r\n");
    p.read_line();
    if (password_wanted) {
        p.send("331 Please specify the password.\r\n");
        p.read_line();
    }
    p.send("230 Login successful.\r\n");
    p.read_line();
    p.send("200 Switching to Binary mode.\r\n");
}

std::string ftp_url(const scripted_server &server, const std::string &path,
                    const std::string &host = "127.0.0.1") {
    return "ftp://" + host + ":" + std::to_string(server.port()) + path;
}

std::unique_ptr<trove::url_stream> open(const std::string &url) {
    return trove::open_url_stream(url, nullptr, URL_METHOD_DIRECT, nullptr, 0);
}

std::string read_all(trove::url_stream &stream) {
    return url_test::read_all(stream, 1000);
}

class FtpStream : public testing::Test {
  protected:
    void SetUp() override { trove::ftp_forget_control(); }
    void TearDown() override { trove::ftp_forget_control(); }
};

TEST_F(FtpStream, LogsInAnonymouslyAndFetchesFromTheServersOwnAddress) {
    std::string content = url_test::pattern(3000);
    scripted_server server({[&](peer &p) {
        log_in(p);
        serve_transfer(p, content);
        p.wait_for_close();
    }});
    auto stream = open(ftp_url(server, "/pub/f"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 0);
    EXPECT_EQ(read_all(*stream), content);
    stream.reset();
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(0),
              "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nRETR /pub/f\r\nQUIT\r\n");
}

TEST_F(FtpStream, SendsNoPasswordAfterA230) {
    scripted_server server({[](peer &p) {
        log_in(p, false);
        serve_transfer(p, "x");
        p.wait_for_close();
    }});
    ASSERT_NE(open(ftp_url(server, "/f")), nullptr);
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(0), "USER anonymous\r\nTYPE I\r\nPASV\r\nRETR /f\r\nQUIT\r\n");
}

TEST_F(FtpStream, TakesTheDataAsWholeOnlyWithACompletionReplyOf2xx) {
    std::string half = url_test::pattern(5000);
    struct {
        std::string completion;
        std::string read;
    } cases[] = {
        {"226 Transfer complete.\r\n", half},
        {"250-Done\r\n250 ok\r\n", half},
        {"426 Connection closed; transfer aborted.\r\n", half + "<error>"},
        {"451 Local error.\r\n", half + "<error>"},
        {"", half + "<error>"},  // the server hung up without a verdict
    };
    for (const auto &c : cases) {
        trove::ftp_forget_control();
        scripted_server server({[&](peer &p) {
            log_in(p);
            serve_transfer(p, half, true, c.completion);
        }});
        auto stream = open(ftp_url(server, "/f"));
        ASSERT_NE(stream, nullptr) << c.completion;
        EXPECT_EQ(read_all(*stream), c.read) << c.completion;
    }
}

TEST_F(FtpStream, ReadsTheVerdictOfATransferLeftUnfinishedBeforeTheNext) {
    scripted_server server({[](peer &p) {
        log_in(p);
        serve_transfer(p, url_test::pattern(100), true, "426 Transfer aborted.\r\n");
        serve_transfer(p, "second");
        p.wait_for_close();
    }});
    auto first = open(ftp_url(server, "/first"));
    ASSERT_NE(first, nullptr);
    first.reset();  // not read: its 426 stays on the control connection
    auto second = open(ftp_url(server, "/second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(read_all(*second), "second");
    trove::ftp_forget_control();
}

TEST_F(FtpStream, ReusesTheControlConnection) {
    scripted_server server({[](peer &p) {
        log_in(p);
        serve_transfer(p, "first");
        serve_transfer(p, "second");
        serve_transfer(p, "gone", false);
        serve_transfer(p, "third");
        p.wait_for_close();
    }});
    for (const char *expected : {"first", "second", "", "third"}) {
        auto stream = open(ftp_url(server, std::string("/") + expected));
        if (*expected == '\0') {
            EXPECT_EQ(stream, nullptr);  // 550: the control connection stays
            continue;
        }
        ASSERT_NE(stream, nullptr) << expected;
        EXPECT_EQ(read_all(*stream), expected);
    }
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(0),
              "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nRETR /first\r\n"
              "PASV\r\nRETR /second\r\nPASV\r\nRETR /\r\nPASV\r\nRETR /third\r\nQUIT\r\n");
}

TEST_F(FtpStream, QuitsTheOldConnectionWhenTheHostChanges) {
    scripted_server server({[](peer &p) {
                                log_in(p);
                                serve_transfer(p, "one");
                                p.wait_for_close();
                            },
                            [](peer &p) {
                                log_in(p);
                                serve_transfer(p, "two");
                                p.wait_for_close();
                            }});
    auto first = open(ftp_url(server, "/one"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(read_all(*first), "one");
    auto second = open(ftp_url(server, "/two", "localhost"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(read_all(*second), "two");
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(0),
              "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nRETR /one\r\nQUIT\r\n");
    EXPECT_EQ(server.received(1),
              "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nRETR /two\r\nQUIT\r\n");
}

TEST_F(FtpStream, LogsInAgainWhenTheServerClosedTheKeptConnection) {
    scripted_server server({[](peer &p) {
                                log_in(p);
                                serve_transfer(p, "one");
                            },
                            [](peer &p) {
                                log_in(p);
                                serve_transfer(p, "two");
                                p.wait_for_close();
                            }});
    auto first = open(ftp_url(server, "/one"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(read_all(*first), "one");
    auto second = open(ftp_url(server, "/two"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(read_all(*second), "two");
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(1),
              "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nRETR /two\r\nQUIT\r\n");
}

TEST_F(FtpStream, FailsWithoutLoggingInWhenRefused) {
    scripted_server server({[](peer &p) {
                                p.send("220 ready\r\n");
                                p.read_line();
                                p.send("331 Password?\r\n");
                                p.read_line();
                                p.send("530 Login incorrect.\r\n");
                                p.wait_for_close();
                            },
                            [](peer &p) {
                                p.send("220 ready\r\n");
                                p.read_line();
                                p.send("530 No anonymous.\r\n");
                                p.wait_for_close();
                            }});
    EXPECT_EQ(open(ftp_url(server, "/f")), nullptr);
    EXPECT_EQ(open(ftp_url(server, "/f")), nullptr);  // nothing was kept: a new login
    EXPECT_EQ(server.received(0), "USER anonymous\r\nPASS anonuser@\r\n");
    EXPECT_EQ(server.received(1), "USER anonymous\r\n");
}

TEST_F(FtpStream, FailsOnPassiveModeItCannotUse) {
    int closed_port;
    {
        listener closed;
        closed_port = closed.port();
    }
    std::string unreachable = "227 Entering Passive Mode (127,0,0,1," +
                              std::to_string(closed_port / 256) + "," +
                              std::to_string(closed_port % 256) + ")\r\n";
    for (std::string reply : {std::string("500 No.\r\n"), std::string("227 No numbers\r\n"),
                              std::string("227 (1,2,3)\r\n"), unreachable}) {
        trove::ftp_forget_control();
        scripted_server server({[&](peer &p) {
            log_in(p);
            p.read_line();
            p.send(reply);
            p.wait_for_close();
        }});
        EXPECT_EQ(open(ftp_url(server, "/f")), nullptr) << reply;
        trove::ftp_forget_control();
        // No RETR: the stream stops at the answer to PASV.
        EXPECT_EQ(server.received(0),
                  "USER anonymous\r\nPASS anonuser@\r\nTYPE I\r\nPASV\r\nQUIT\r\n");
    }
}

TEST_F(FtpStream, NeedsAPath) {
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "1");
    scripted_server server({[](peer &p) { p.send("220 ready\r\n"); }});
    EXPECT_EQ(open(ftp_url(server, "")), nullptr);
    trove::tcp_open("127.0.0.1", server.port());  // let the server stop
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(FtpStream, UsesTheAnonymousPasswordSetting) {
    trove::ftp_set_anonymous_password("me@example.org");
    scripted_server server({[](peer &p) {
        log_in(p);
        serve_transfer(p, "x");
        p.wait_for_close();
    }});
    EXPECT_NE(open(ftp_url(server, "/f")), nullptr);
    trove::ftp_set_anonymous_password("anonuser@");
    trove::ftp_forget_control();
    EXPECT_EQ(server.received(0).substr(0, 37), "USER anonymous\r\nPASS me@example.org\r\n");
}

TEST(FtpReplyCode, ReadsTheFinalLineOfAReply) {
    struct {
        std::string sent;
        int code;
        const char *last;
    } cases[] = {
        {"220 ready\r\n", 220, "220 ready"},
        {"220-a\r\n220-b\r\n 220 c\r\n220 done\r\n", 220, "220 done"},
        {"150-x\r\ntext\r\n150 go\r\n", 150, "150 go"},
        {"22 short\r\n2200 x\r\n331 pw\r\n", 331, "331 pw"},
        {"220-never ends\r\n", 0, "220-never ends"},
        {"", 0, "220-never ends"},
    };
    for (const auto &c : cases) {
        scripted_server server({[&](peer &p) { p.send(c.sent); }});
        auto connection = trove::tcp_open("127.0.0.1", server.port());
        EXPECT_EQ(trove::ftp_reply_code(*connection), c.code) << c.sent;
        EXPECT_EQ(trove::ftp_last_reply(), c.last);
    }
}

}  // namespace
