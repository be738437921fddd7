// The system's Internet library costs time at every start, so nothing loads it before a
// download through it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include <cstdio>
#include <string>

#include "files.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "url/url_stream.h"
#include "url/wininet_stream.h"

namespace {

bool mapped(const char *name) {
    return test_support::read_file("/proc/self/maps").find(name) != std::string::npos;
}

/// What the dynamic loader reports loading for a command.
std::string loader_report(const std::string &command) {
    std::string output;
    std::FILE *pipe = popen(("LD_DEBUG=libs timeout 60 env " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, pipe)) > 0) {
        output.append(block, count);
    }
    pclose(pipe);
    return output;
}

TEST(Loading, WaitsForTheFirstStreamThatNeedsTheLibrary) {
    EXPECT_FALSE(trove::internet_library_loaded());
    EXPECT_FALSE(mapped("libcurl"));
    test_support::temp_tree dir;
    std::string local = dir.write("f", "x");
    EXPECT_NE(trove::open_url_stream(local, nullptr, URL_METHOD_WININET, nullptr, 0), nullptr);
    EXPECT_FALSE(mapped("libcurl"));
    test_support::scoped_env timeout("TROVE_NET_TIMEOUT", "2");
    trove::open_url_stream("http://127.0.0.1:1/f", nullptr, URL_METHOD_WININET, nullptr, 0);
    EXPECT_TRUE(trove::internet_library_loaded());
    EXPECT_TRUE(mapped("libcurl"));
}

TEST(Loading, ProgramsStartWithoutTheLibrary) {
    for (std::string program : {"metrix --version", "trove get --method none http://h/x"}) {
        std::string binary = std::string(TROVE_TEST_BIN_DIR) + "/" + program;
        if (!std::filesystem::exists(binary.substr(0, binary.find(' ')))) {
            ADD_FAILURE() << "not built: " << binary;
            continue;
        }
        std::string shm = "TROVE_SHM_NAME=url_loading_test_" + std::to_string(getpid()) + " ";
        std::string report = loader_report(shm + binary);
        EXPECT_NE(report.find("calling init"), std::string::npos) << report.substr(0, 300);
        EXPECT_EQ(report.find("libcurl"), std::string::npos) << program;
    }
}

}  // namespace
