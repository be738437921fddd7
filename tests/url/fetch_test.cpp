#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "platform/user_security_win32.h"
#endif

#include <cstdio>
#include <filesystem>

#include "files.h"
#include "scoped.h"
#include "scripted_server_fixture.h"
#include "skips.h"
#include "trove/hash.h"
#include "url/fetch.h"

namespace {

using url_test::answer;
using url_test::scripted_server;

/// A shared block of this test process's own and a directory for the downloads.
class FetchEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        std::string name = "url_fetch_test_" + std::to_string(getpid());
        test_support::set_variable("TROVE_SHM_NAME", name.c_str());
        test_support::set_variable("TMP", downloads.root().c_str());
        test_support::set_variable("http_proxy", std::nullopt);
        trove::hash_memory_init();
        trove::hash_memory_init_done();
    }
    test_support::temp_tree downloads;
};

FetchEnvironment *environment =
    static_cast<FetchEnvironment *>(testing::AddGlobalTestEnvironment(new FetchEnvironment));

size_t files_in_downloads() {
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(environment->downloads.root())) {
        (void)entry;
        ++count;
    }
    return count;
}

std::optional<std::string> fetch(const std::string &url, std::string &printed) {
    testing::internal::CaptureStdout();
    auto name = trove::trv_fetch_url(url);
    printed = testing::internal::GetCapturedStdout();
    return name;
}

#ifdef _WIN32
/// The descriptor's owner and the grantees of its access list, as text.
std::string security_text(const std::string &name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetNamedSecurityInfoA(name.c_str(), SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return "";
    }
    char *text = nullptr;
    std::string sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts,
                                                             &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}
#endif

/// Who may use the file: on POSIX its mode bits; on Win32 its owner and whom its access
/// list lets in (the system, which reaches every file, left out), the user named "user".
std::string access_of(const std::string &name) {
#ifdef _WIN32
    const std::string &user = trove::platform::win32::user_sid();
    const std::string sddl = security_text(name);  // "O:owner" "D:flags" "(ace)"...
    const size_t dacl = sddl.find("D:");
    if (sddl.rfind("O:", 0) != 0 || dacl == std::string::npos) {
        return "<unreadable>";
    }
    const std::string owner = sddl.substr(2, dacl - 2);
    std::string access = "owner " + (owner == user ? "user" : owner) + ", access for";
    for (size_t at = sddl.find('(', dacl); at != std::string::npos; at = sddl.find('(', at + 1)) {
        const std::string ace = sddl.substr(at + 1, sddl.find(')', at) - at - 1);
        const std::string grantee = ace.substr(ace.rfind(';') + 1);
        if (grantee != "SY") {
            access += " " + (grantee == user ? "user" : grantee);
        }
    }
    return access;
#else
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        return "<unreadable>";
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return mode;
#endif
}

constexpr const char *users_own_access =
    test_support::on_posix ? "0600" : "owner user, access for user";

std::string progress_line(const std::string &url, const char *counts) {
    return url + " -> " + counts + "\r";
}

TEST(FetchUrl, DownloadsOnceIntoAPrivateTemporaryFile) {
    scripted_server server({answer("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
    std::string url = server.url("/once.afm");
    std::string printed;
    auto name = fetch(url, printed);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(test_support::read_file(*name), "hello");
    EXPECT_EQ(std::filesystem::path(*name).parent_path(), environment->downloads.root());
    EXPECT_EQ(std::filesystem::path(*name).filename().string().substr(0, 3), "trv");
    EXPECT_EQ(access_of(*name), users_own_access);
    EXPECT_EQ(printed, progress_line(url, "       0/       5") +
                           progress_line(url, "       5/       5") + "\n\n");
    auto again = fetch(url, printed);
    EXPECT_EQ(again, name);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(trove::hash_lookup(trove::hash_get_table(trove::TRV_HASH_URL_FILES), url),
              std::vector<std::string>{*name});
}

TEST(FetchUrl, FetchesAgainWhenTheFileHasVanished) {
    scripted_server server(
        {answer("HTTP/1.0 200 OK\r\n\r\nfirst"), answer("HTTP/1.0 200 OK\r\n\r\nsecond")});
    std::string url = server.url("/vanish");
    std::string printed;
    auto first = fetch(url, printed);
    ASSERT_TRUE(first.has_value());
    std::filesystem::remove(*first);
    auto second = fetch(url, printed);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(test_support::read_file(*second), "second");
    EXPECT_EQ(fetch(url, printed), second);
}

TEST(FetchUrl, LeavesNothingBehindWhenTheDownloadFails) {
    scripted_server server({answer("HTTP/1.0 404 Not Found\r\n\r\n"),
                            answer("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\ncut")});
    size_t before = files_in_downloads();
    std::string printed;
    EXPECT_FALSE(fetch(server.url("/missing"), printed).has_value());
    EXPECT_EQ(printed, "\n\n");
    std::string url = server.url("/short");
    EXPECT_FALSE(fetch(url, printed).has_value());
    EXPECT_EQ(printed, progress_line(url, "       0/      50") +
                           progress_line(url, "       3/      50") + "\n\n");
    EXPECT_EQ(files_in_downloads(), before);
    auto table = trove::hash_get_table(trove::TRV_HASH_URL_FILES);
    EXPECT_TRUE(trove::hash_lookup(table, url).empty());
}

TEST(FetchUrl, KeepsPasswordsOutOfTheProgressLine) {
    std::string printed;
    EXPECT_FALSE(fetch("http://me:secret@127.0.0.1:1/f", printed).has_value());
    EXPECT_EQ(printed.find("secret"), std::string::npos);
}

}  // namespace
