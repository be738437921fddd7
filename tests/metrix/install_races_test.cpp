// Installs that race: runs into one tree at once, and runs that a signal ends once their
// outputs are in place. The map file keeps every run's line and ls-R lists every run's files.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"
#include "metrix_in_helpers.h"

namespace {

using test_support::read_file;
using test_support::temp_tree;
using names = std::vector<std::string>;
namespace fs = std::filesystem;

class InstallRace : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("src/race.afm", read_file(metrix_in_test::data_file("basic.afm")));
        dir.write("src/race.pfb", "%!PS-AdobeFont-1.0: program\n");
        dir.mkdir("work");
    }

    std::map<std::string, std::string> variables() const {
        std::string src = dir.path("src");
        return {{"TEXMFHOME", tree()}, {"AFMFONTS", src}, {"T1FONTS", src}, {"TEXPSHEADERS", src}};
    }
    std::string tree() const { return dir.path("tree"); }
    std::string map_file() const { return tree() + "/fonts/map/dvips/metrix/metrix.map"; }

    /// What the tree must show after the runs that installed `tfm_names`: one map line each,
    /// each TFM file listed in ls-R, no temporary left.
    void expect_complete(const names &tfm_names) const {
        std::string map = read_file(map_file());
        std::string ls_r = read_file(tree() + "/ls-R");
        for (const std::string &name : tfm_names) {
            std::string line = name + " Example-Roman <race.pfb\n";
            EXPECT_NE(map.find(line), std::string::npos) << name << " in\n" << map;
            EXPECT_EQ(map.find(line), map.rfind(line)) << name;
            EXPECT_NE(ls_r.find("\n" + name + ".tfm\n"), std::string::npos) << name;
        }
        for (const auto &e : fs::recursive_directory_iterator(tree())) {
            EXPECT_FALSE(e.path().filename().string().starts_with(".metrix-")) << e.path();
        }
    }

    temp_tree dir;
};

TEST_F(InstallRace, EightRunsAtOnceKeepEveryMapLine) {
    std::vector<std::string> env;
    for (const auto &[name, value] : variables())
        env.push_back(name + "=" + value);
    env.push_back("TROVE_SHM_NAME=metrix_race_" + std::to_string(getpid()));
    env = test_support::environment_with(env);
    names installed;
    // Two rounds into a fresh tree (the runs make its directories at once), then two into
    // the tree they left.
    for (int round = 0; round < 4; ++round) {
        if (round < 2) {
            fs::remove_all(tree());
            installed.clear();
        }
        std::vector<test_support::background_child> runs;
        runs.reserve(8);
        for (int i = 0; i < 8; ++i) {
            installed.push_back("r" + std::to_string(round) + "t" + std::to_string(i));
            runs.emplace_back(test_support::built_program("metrix"),
                              names{"race", "-a", installed.back()}, env);
        }
        for (test_support::background_child &run : runs) {
            test_support::run_result r = run.finish();
            EXPECT_EQ(r.status, 0) << r.err;
        }
        expect_complete(installed);
    }
}

#ifndef _WIN32
// Sent the moment the map file is renamed into place: the first output committed. The tree's
// many files make ls-R long enough to write that the signal lands while it is written.
TEST_F(InstallRace, ASignalAfterTheFirstOutputIsInPlaceWaitsForTheNewLsR) {
    for (int i = 0; i < 3000; ++i)
        dir.write("tree/fonts/misc/f" + std::to_string(i), "");
    ASSERT_EQ(
        metrix_in_test::run_metrix(dir.path("work"), {"race", "-a", "first"}, variables()).status,
        0);
    names installed = {"first"};
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        for (int round = 0; round < 2; ++round) {
            installed.push_back("s" + std::to_string(signal_number) + "r" + std::to_string(round));
            struct stat before {};
            ASSERT_EQ(stat(map_file().c_str(), &before), 0);
            const std::string map = map_file();
            // In the child, before it becomes metrix: a watcher of the map file that sends the
            // signal when a new map file takes the name.
            auto watch = [&] {
                const pid_t installer = getpid();
                if (fork() != 0)
                    return;
                for (int fd = 0; fd < 1024; ++fd)
                    close(fd);  // the test's pipes must see their end when metrix ends
                while (getppid() == installer) {
                    struct stat now {};
                    if (stat(map.c_str(), &now) == 0 && now.st_ino != before.st_ino) {
                        kill(installer, signal_number);
                        break;
                    }
                }
                _exit(0);
            };
            metrix_in_test::child_result r = metrix_in_test::run_metrix(
                dir.path("work"), {"race", "-a", installed.back()}, variables(), watch);
            // The signal ends the run at the end; a run that ended first ends well.
            EXPECT_TRUE(r.status == 128 + signal_number || r.status == 0)
                << r.status << " " << r.err;
            expect_complete(installed);
        }
    }
    // The runs that the signals ended left their shared block behind.
    test_support::remove_blocks("metrix_in_" + std::to_string(getpid()));
}
#endif

}  // namespace
