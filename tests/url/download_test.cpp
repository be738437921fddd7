#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files.h"
#include "recorder_fixture.h"
#include "scripted_server_fixture.h"
#include "skips.h"

namespace {

using url_test::answer;
using url_test::logged;
using url_test::progressed;
using url_test::scripted_server;
using progress_list = std::vector<std::pair<int32_t, int32_t>>;
using log_list = std::vector<std::string>;

class Download : public testing::Test {
  protected:
    void SetUp() override { url_test::clear_records(); }
    int32_t to_file(const std::string &url, int32_t method = URL_METHOD_DIRECT) {
        return get_url_to_file(url.c_str(), out.c_str(), 0, url_test::record_log,
                               url_test::record_progress, nullptr, method, nullptr, 0);
    }
    std::string to_string(const std::string &url, int32_t method = URL_METHOD_DIRECT) {
        char *text = get_url_to_string(url.c_str(), url_test::record_log, url_test::record_progress,
                                       nullptr, method, nullptr, 0);
        std::string result = text != nullptr ? text : "(null)";
        std::free(text);
        return result;
    }
    test_support::temp_tree dir;
    std::string out = dir.path("out.bin");
};

TEST_F(Download, CopiesALocalFileWithItsProgress) {
    std::string source = dir.write("src.bin", url_test::pattern(500));
    EXPECT_EQ(to_file(source), 0);
    EXPECT_EQ(test_support::read_file(out), url_test::pattern(500));
    EXPECT_EQ(logged, log_list{"get_url_to_file " + source + " " + out + "\n"});
    EXPECT_EQ(progressed, (progress_list{{0, 500}, {500, 500}}));
}

TEST_F(Download, ReadsALocalFileIntoAStringCountingTheNul) {
    std::string source = dir.write("src.bin", url_test::pattern(500));
    EXPECT_EQ(to_string(source), url_test::pattern(500));
    EXPECT_EQ(logged, log_list{"get_url_to_string " + source + "\n"});
    EXPECT_EQ(progressed, (progress_list{{0, 500}, {501, 500}}));
}

TEST_F(Download, ReportsProgressPerRead) {
    std::string source = dir.write("src.bin", url_test::pattern(20000));
    EXPECT_EQ(to_file(source), 0);
    EXPECT_EQ(progressed,
              (progress_list{{0, 20000}, {8192, 20000}, {16384, 20000}, {20000, 20000}}));
    url_test::clear_records();
    EXPECT_EQ(to_string(source), url_test::pattern(20000));
    progress_list expected{{0, 20000}};
    for (int32_t n = 2001; n <= 20001; n += 2000) {
        expected.emplace_back(n, 20000);
    }
    EXPECT_EQ(progressed, expected);
}

TEST_F(Download, LeavesTheLocalFileAsItWasWhenTheDownloadFails) {
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b')),
         answer("HTTP/1.0 404 Not Found\r\n\r\n")});
    struct {
        std::string url;
        int32_t method;
    } cases[] = {
        {"http://127.0.0.1:1/f", URL_METHOD_NONE},   {"http://127.0.0.1:1/f", 2},
        {"http://127.0.0.1:9/f", URL_METHOD_DIRECT}, {server.url("/cut"), URL_METHOD_DIRECT},
        {server.url("/missing"), URL_METHOD_DIRECT},
    };
    for (const auto &c : cases) {
        url_test::clear_records();
        dir.write("out.bin", "old content");
        EXPECT_EQ(to_file(c.url, c.method), 1) << c.url;
        EXPECT_EQ(test_support::read_file(out), "old content") << c.url;
        EXPECT_EQ(logged.back(), "get_url_to_file failed!\n") << c.url;
        // Nothing but the file itself: no temporary is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")),
                                std::filesystem::directory_iterator()),
                  1)
            << c.url;
    }
    url_test::clear_records();
    EXPECT_EQ(to_string("http://127.0.0.1:1/f", URL_METHOD_NONE), "(null)");
    EXPECT_EQ(logged, (log_list{"get_url_to_string http://127.0.0.1:1/f\n",
                                "get_url_to_string failed!\n"}));
}

/// Another name of the same file: a link on POSIX; on Win32, where making links needs rights
/// a user lacks, the name as a Windows user may type it, in capitals with backslashes.
std::string other_name_of(const std::string &file, const std::string &spare) {
    if (test_support::on_posix) {
        std::filesystem::create_symlink(file, spare);
        return spare;
    }
    std::string name = file;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    });
    return name;
}

TEST_F(Download, RefusesToWriteTheFileItReads) {
    std::string source = dir.write("src.bin", "precious");
    for (const std::string &target : {source, other_name_of(source, dir.path("link"))}) {
        url_test::clear_records();
        EXPECT_EQ(get_url_to_file(source.c_str(), target.c_str(), 0, url_test::record_log, nullptr,
                                  nullptr, URL_METHOD_DIRECT, nullptr, 0),
                  1);
        EXPECT_EQ(test_support::read_file(source), "precious");
        EXPECT_EQ(logged.back(), "Error: can't write " + target + ": it is the file being read\n");
    }
}

TEST_F(Download, SaysWhenTheLocalFileCannotBeCreated) {
    std::string source = dir.write("src.bin", "data");
    out = dir.path("missing/out.bin");
    EXPECT_EQ(to_file(source), 1);
    EXPECT_EQ(logged, (log_list{"get_url_to_file " + source + " " + out + "\n",
                                "Error: can't open " + out + " No such file or directory\n"}));
}

TEST_F(Download, NeverWritesOverADirectory) {
    std::string source = dir.write("src.bin", "new");
    std::filesystem::create_directory(out);
    EXPECT_EQ(to_file(source), 1);
    EXPECT_TRUE(std::filesystem::is_directory(out));
    // The C runtime of Win32 refuses to open a directory as a denied access.
    const int refusal = test_support::on_posix ? EISDIR : EACCES;
    EXPECT_EQ(logged.back(), "Error: can't open " + out + " " + std::strerror(refusal) + "\n");
}

TEST_F(Download, WritesThroughLinks) {
    if (!test_support::on_posix) {
        GTEST_SKIP() << test_support::no_symbolic_links;
    }
    // A link leads the data to its file, as any write through it would.
    std::string source = dir.write("src.bin", "new");
    std::string target = dir.write("target", "old");
    std::filesystem::create_symlink(target, out);
    EXPECT_EQ(to_file(source), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(out));
    EXPECT_EQ(test_support::read_file(target), "new");
}

TEST_F(Download, WritesIntoADeviceInsteadOfDeletingIt) {
    std::string source = dir.write("src.bin", "to the device");
    out = test_support::on_posix ? "/dev/null" : "NUL";
    EXPECT_EQ(to_file(source), 0);
#ifdef _WIN32
    // Still the device: no file of that name came in its place.
    HANDLE device = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(device), static_cast<DWORD>(FILE_TYPE_CHAR));
    CloseHandle(device);
#else
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
#endif
}

TEST_F(Download, FailsAndRemovesAFileCutShort) {
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b')),
         answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b'))});
    EXPECT_EQ(to_file(server.url("/f")), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(logged.back(), "get_url_to_file failed!\n");
    EXPECT_EQ(progressed, (progress_list{{0, 100}, {40, 100}}));
    url_test::clear_records();
    EXPECT_EQ(to_string(server.url("/f")), "(null)");
    EXPECT_EQ(logged.back(), "get_url_to_string failed!\n");
}

TEST_F(Download, FetchesOverHttpWithoutCallbacks) {
    scripted_server server({answer("HTTP/1.0 200 OK\r\n\r\n" + url_test::pattern(70000)),
                            answer("HTTP/1.0 200 OK\r\n\r\nshort text")});
    EXPECT_EQ(get_url_to_file(server.url("/f").c_str(), out.c_str(), 0, nullptr, nullptr, nullptr,
                              URL_METHOD_DIRECT, nullptr, 0),
              0);
    EXPECT_EQ(test_support::read_file(out), url_test::pattern(70000));
    char *text = get_url_to_string(server.url("/g").c_str(), nullptr, nullptr, nullptr,
                                   URL_METHOD_DIRECT, nullptr, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "short text");
    std::free(text);
}

TEST_F(Download, KeepsPasswordsOutOfTheLog) {
    EXPECT_EQ(to_file("http://me:secret@127.0.0.1:1/f", URL_METHOD_NONE), 1);
    EXPECT_EQ(logged.front(), "get_url_to_file http://me:****@127.0.0.1:1/f " + out + "\n");
    EXPECT_EQ(to_string("http://me:secret@127.0.0.1:1/f", URL_METHOD_NONE), "(null)");
    EXPECT_EQ(logged[2], "get_url_to_string http://me:****@127.0.0.1:1/f\n");
}

}  // namespace
