// The converter reads its AFM and encoding files by URL: each is downloaded once per shared
// block, and the downloads are gone when the last process leaves the block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "child.h"
#include "files.h"
#include "scripted_server_fixture.h"

namespace {

using url_test::peer;
using url_test::scripted_server;

/// Runs the converter with args in dir, in this process's environment changed by env.
test_support::run_result metrix(const std::vector<std::string> &args,
                                const std::vector<std::string> &env, const std::string &dir) {
    test_support::run_options options;
    options.inherit_environment = true;
    options.env = env;
    options.cwd = dir;
    return test_support::run_program(test_support::built_program("metrix"), args, options);
}

/// Serves files by the path of the request line.
scripted_server::handler serve(const std::map<std::string, std::string> &files) {
    return [files](peer &p) {
        std::string head = p.read_head();
        size_t start = head.find(' ') + 1;
        std::string path = head.substr(start, head.find(' ', start) - start);
        auto found = files.find(path);
        if (found == files.end()) {
            p.send("HTTP/1.0 404 Not Found\r\n\r\n");
            return;
        }
        p.send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(found->second.size()) +
               "\r\n\r\n" + found->second);
    };
}

std::string example(const char *name) {
    return test_support::read_file(std::string(TROVE_TEST_SOURCE_DIR) + "/examples/texmf/fonts/" +
                                   name);
}

TEST(MetrixByUrl, ConvertsWhatItDownloadsOnceAndLeavesNoDownloadBehind) {
    std::string afm = example("afm/sample.afm");
    std::string enc = example("enc/sample.enc");
    ASSERT_FALSE(afm.empty());
    std::map<std::string, std::string> files = {{"/sample.afm", afm}, {"/sample.enc", enc}};
    // Two connections only: the second reading of the encoding comes from the table.
    scripted_server server({serve(files), serve(files)});
    test_support::temp_tree remote, local, downloads;
    std::string afm_url = server.url("/sample.afm");
    std::string enc_url = server.url("/sample.enc");
    std::string shm = "TROVE_SHM_NAME=url_metrix_test_" + std::to_string(getpid());
    std::vector<std::string> env = {shm, "TMP=" + downloads.root(), "TROVE_NET_TIMEOUT=5",
                                    "http_proxy=", "no_proxy="};
    auto by_url = metrix({afm_url, "-T", enc_url, "sample"}, env, remote.root());
    EXPECT_EQ(by_url.status, 0) << by_url.err;
    EXPECT_EQ(by_url.err, "Downloading " + afm_url + "\nDownloading " + enc_url + "\nDownloading " +
                              enc_url + "\n");
    EXPECT_NE(by_url.out.find("\nsample Trove-Sample "), std::string::npos) << by_url.out;
    EXPECT_EQ(server.connections(), 2u);

    local.write("sample.afm", afm);
    local.write("sample.enc", enc);
    auto by_file =
        metrix({"sample.afm", "-T", "sample.enc", "sample"}, {shm + "_local"}, local.root());
    EXPECT_EQ(by_file.status, 0) << by_file.err;
    std::string tfm = test_support::read_file(local.path("sample.tfm"));
    EXPECT_FALSE(tfm.empty());
    EXPECT_EQ(test_support::read_file(remote.path("sample.tfm")), tfm);
    EXPECT_TRUE(std::filesystem::is_empty(downloads.root()));
}

TEST(MetrixByUrl, SaysThatADownloadFailed) {
    test_support::temp_tree work;
    work.write("sample.afm", example("afm/sample.afm"));
    int port;
    {
        url_test::listener closed;
        port = closed.port();
    }
    std::string url = "http://user:secret@127.0.0.1:" + std::to_string(port) + "/sample.enc";
    std::string shown = "http://user:****@127.0.0.1:" + std::to_string(port) + "/sample.enc";
    std::string shm = "TROVE_SHM_NAME=url_metrix_fail_" + std::to_string(getpid());
    auto run = metrix({"sample.afm", "-p", url}, {shm, "http_proxy=", "no_proxy="}, work.root());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Downloading " + shown + "\n" + shown + ": download failed\n");
}

}  // namespace
