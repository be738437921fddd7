// The persistent index of each ls-R, through the trove command on real trees: it answers as a
// load of its ls-R does, is used only while that ls-R is unchanged, and is never trusted when
// damaged or planted. Each run is a first process of a block of its own unless a case says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::run_result;

class Index : public testing::Test {
  protected:
    void SetUp() override { configure(texmf()); }

    void configure(const std::string &tree) {
        tree_.write("cnf/texmf.cnf", "TEXMFDBS = " + tree + "\nTFMFONTS = " + tree + "//\n");
    }
    std::string texmf() const { return tree_.path("texmf"); }
    std::string ls_r() const { return texmf() + "/ls-R"; }
    std::string file(const std::string &relative) const {
        return tree_.write("texmf/" + relative, "x");
    }
    std::string cache_dir() const { return tree_.path("cache/trove"); }

    std::vector<std::string> env(const std::vector<std::string> &extra) const {
        std::vector<std::string> e{"PATH=/usr/bin:/bin",
                                   "HOME=" + tree_.root(),
                                   "TEXMFCNF=" + tree_.path("cnf"),
                                   "XDG_CACHE_HOME=" + tree_.path("cache"),
                                   "LOCALAPPDATA=" + tree_.path("cache"),
                                   "TROVE_SHM_NAME=" + test_support::unique_block_name("ix")};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    run_result trove(const std::vector<std::string> &args,
                     const std::vector<std::string> &extra = {}) const {
        return test_support::run_program(test_support::built_program("trove"), args, env(extra));
    }
    run_result find_all(const std::vector<std::string> &names,
                        const std::vector<std::string> &extra = {}) const {
        std::vector<std::string> args{"find", "--all", "--format", "tfm"};
        args.insert(args.end(), names.begin(), names.end());
        return trove(args, extra);
    }
    /// What `trove status` says of the ls-R: "index NAME", "shared table", ...
    std::string source_of_ls_r(const std::vector<std::string> &extra = {}) const {
        const std::string out = trove({"status"}, extra).out;
        const std::string line = "  " + ls_r() + ": ";
        const std::size_t at = out.find(line);
        if (at == std::string::npos) {
            return "(none) " + out;
        }
        const std::size_t end = out.find('\n', at);
        return out.substr(at + line.size(), end - at - line.size());
    }
    /// The index files in the cache.
    std::vector<std::string> cached() const { return test_support::names_in(cache_dir()); }
    std::string cached_index() const {
        const std::vector<std::string> names = cached();
        return names.size() == 1 ? cache_dir() + "/" + names[0] : std::string();
    }

    test_support::temp_tree tree_{"trove-index"};
};

struct equality_case {
    const char *name;
    const char *ls_r;
    std::vector<std::string> files;  // made on disk, below the tree
    std::vector<std::string> names;  // looked up, all at once
};

// Trees whose answers depend on the order of entries and of files, on case, on hidden and
// absolute directories and on line ends.
const equality_case equality_cases[] = {
    {"names_in_several_directories",
     ".:\nx.tfm\n\n./b:\nx.tfm\ny.tfm\n\n./a:\nx.tfm\n",
     {"x.tfm", "a/x.tfm", "b/x.tfm", "b/y.tfm"},
     {"x.tfm", "y.tfm", "z.tfm"}},
    {"case_variants",
     "./a:\nX.TFM\n./b:\nx.tfm\n./c:\nx.Tfm\n",
     {"a/X.TFM", "b/x.tfm", "c/x.Tfm"},
     {"x.tfm", "X.TFM"}},
    {"hidden_and_dot_entries",
     "./.git:\nh.tfm\n./v:\n.\n..\nh.tfm\n\n./v/.cache:\nh.tfm\n",
     {".git/h.tfm", "v/h.tfm", "v/.cache/h.tfm"},
     {"h.tfm"}},
    {"crlf_and_cr_line_ends",
     "./d:\r\nq.tfm\r\n./e:\rq.tfm\rr.tfm",
     {"d/q.tfm", "e/q.tfm", "e/r.tfm"},
     {"q.tfm", "r.tfm"}},
    {"names_with_blanks", "./s p:\na b.tfm\n", {"s p/a b.tfm"}, {"a b.tfm"}},
};

class IndexEquality : public Index, public testing::WithParamInterface<equality_case> {};

TEST_P(IndexEquality, AnswersAsALoadOfItsLsR) {
    const equality_case &c = GetParam();
    tree_.write("texmf/ls-R", c.ls_r);
    for (const std::string &f : c.files) {
        file(f);
    }
    const run_result loaded = find_all(c.names, {"TROVE_INDEX=0"});
    EXPECT_TRUE(cached().empty()) << "no index is written with TROVE_INDEX=0";
    const run_result building = find_all(c.names);
    ASSERT_EQ(cached().size(), 1u);
    const run_result indexed = find_all(c.names);
    EXPECT_EQ(building.out, loaded.out);
    EXPECT_EQ(indexed.out, loaded.out);
    EXPECT_EQ(indexed.status, loaded.status);
    EXPECT_EQ(source_of_ls_r(), "index " + cached_index());
    EXPECT_EQ(source_of_ls_r({"TROVE_INDEX=0"}), "shared table");
}

INSTANTIATE_TEST_SUITE_P(Trees, IndexEquality, testing::ValuesIn(equality_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Index, MkdbWritesItBesideTheLsRAndLeavesItOutOfTheListing) {
    file("fonts/a.tfm");
    ASSERT_EQ(trove({"mkdb", texmf()}).status, 0);
    const std::string first = tree_.read("texmf/ls-R");
    ASSERT_TRUE(fs::exists(ls_r() + ".index"));
    ASSERT_EQ(trove({"mkdb", texmf()}).status, 0);
    EXPECT_EQ(tree_.read("texmf/ls-R"), first);
    EXPECT_EQ(find_all({"a.tfm"}).out, texmf() + "/fonts/a.tfm\n");
    EXPECT_EQ(source_of_ls_r(), "index " + ls_r() + ".index");
    EXPECT_TRUE(cached().empty());
}

struct staleness_case {
    const char *name;
    void (*change)(const std::string &ls_r, const std::string &new_text);
};

void keep_time(const std::string &name, const std::function<void()> &step) {
    const auto time = fs::last_write_time(name);
    step();
    fs::last_write_time(name, time);
}

// Each change lists a.tfm in another directory with an ls-R of the same size; only the
// "touch" keeps the text and changes the time.
const staleness_case staleness_cases[] = {
    {"touch",
     [](const std::string &ls_r, const std::string &) {
         fs::last_write_time(ls_r, fs::last_write_time(ls_r) + std::chrono::seconds(5));
     }},
    {"same_size_rewrite_in_the_same_tick",
     [](const std::string &ls_r, const std::string &text) {
         keep_time(ls_r, [&] { test_support::write_file(ls_r, text); });
     }},
    {"replaced_file",
     [](const std::string &ls_r, const std::string &text) {
         keep_time(ls_r, [&] {
             test_support::write_file(ls_r + ".new", text);
             fs::last_write_time(ls_r + ".new", fs::last_write_time(ls_r));
             fs::rename(ls_r + ".new", ls_r);
         });
     }},
};

class IndexStaleness : public Index, public testing::WithParamInterface<staleness_case> {};

TEST_P(IndexStaleness, AChangedLsRIsReadAgainAndItsIndexRewritten) {
    const std::string one = file("one/a.tfm");
    const std::string two = file("two/a.tfm");
    tree_.write("texmf/ls-R", "./one:\na.tfm\n");
    ASSERT_EQ(find_all({"a.tfm"}).out, one + "\n");
    const std::string index = cached_index();
    ASSERT_FALSE(index.empty());
    const std::string before = test_support::read_file(index);
    const bool touch = std::string(GetParam().name) == "touch";
    GetParam().change(ls_r(), touch ? "./one:\na.tfm\n" : "./two:\na.tfm\n");
    EXPECT_EQ(find_all({"a.tfm"}).out, (touch ? one : two) + "\n");
    EXPECT_NE(test_support::read_file(index), before);
    EXPECT_EQ(source_of_ls_r(), "index " + index);
}

INSTANTIATE_TEST_SUITE_P(Changes, IndexStaleness, testing::ValuesIn(staleness_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Index, AMovedTreeIsNotAnsweredByTheIndexOfItsOldPlace) {
    file("one/a.tfm");
    tree_.write("texmf/ls-R", "./one:\na.tfm\n");
    ASSERT_EQ(trove({"mkdb", texmf()}).status, 0);
    ASSERT_EQ(find_all({"a.tfm"}).out, texmf() + "/one/a.tfm\n");
    fs::rename(texmf(), tree_.path("moved"));
    configure(tree_.path("moved"));
    EXPECT_EQ(find_all({"a.tfm"}).out, tree_.path("moved") + "/one/a.tfm\n");
    // The index beside names the old place: the one the cache gets now answers.
    const run_result status = trove({"status"});
    EXPECT_NE(status.out.find(tree_.path("moved/ls-R") + ": index " + cached_index()),
              std::string::npos)
        << status.out;
}

struct damage_case {
    const char *name;
    void (*damage)(std::string &bytes);
};

void put32(std::string &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// Offsets follow the index's header: version at 8, byte-order mark at 12, the bucket count
// at 56, the bucket array's offset at 64, the entries' at 68.
const damage_case damage_cases[] = {
    {"truncated", [](std::string &b) { b.resize(b.size() / 2); }},
    {"empty", [](std::string &b) { b.clear(); }},
    {"other_version", [](std::string &b) { put32(b, 8, 2); }},
    {"foreign_byte_order", [](std::string &b) { put32(b, 12, 0x04030201); }},
    {"not_an_index", [](std::string &b) { b[0] = 'X'; }},
    {"bucket_array_beyond_the_end", [](std::string &b) { put32(b, 64, 0xfffffff0u); }},
    {"every_bucket_past_the_entries",
     [](std::string &b) {
         const uint32_t buckets = static_cast<uint8_t>(b[56]) | static_cast<uint8_t>(b[57]) << 8;
         for (uint32_t i = 0; i <= buckets; ++i) {
             put32(b, 96 + 4 * i, 0x7fffffffu);
         }
     }},
    {"entries_pointing_outside",
     [](std::string &b) {
         const uint32_t at = static_cast<uint8_t>(b[68]) | static_cast<uint8_t>(b[69]) << 8;
         for (std::size_t i = at; i + 4 <= b.size() && i < at + 16; i += 4) {
             put32(b, i, 0xfffffff0u);
         }
     }},
};

class IndexDamage : public Index, public testing::WithParamInterface<damage_case> {};

TEST_P(IndexDamage, IsIgnoredAndWrittenAgain) {
    const std::string wanted = file("d/a.tfm");
    file("d/b.tfm");
    tree_.write("texmf/ls-R", "./d:\na.tfm\nb.tfm\n");
    ASSERT_EQ(find_all({"a.tfm"}).out, wanted + "\n");
    const std::string index = cached_index();
    ASSERT_FALSE(index.empty());
    const std::string good = test_support::read_file(index);
    std::string bytes = good;
    GetParam().damage(bytes);
    test_support::write_file(index, bytes, 0600);
    EXPECT_EQ(find_all({"a.tfm"}).out, wanted + "\n");
    EXPECT_EQ(test_support::read_file(index), good);
    EXPECT_EQ(find_all({"a.tfm", "b.tfm"}).out, wanted + "\n" + texmf() + "/d/b.tfm\n");
}

INSTANTIATE_TEST_SUITE_P(Damages, IndexDamage, testing::ValuesIn(damage_cases),
                         [](const auto &info) { return std::string(info.param.name); });

#ifndef _WIN32
// An index that someone else may write, or that belongs to neither the user nor the owner of
// the ls-R, could steer every lookup: it is never read, and the cache gets one of its own.
TEST_F(Index, APlantedIndexBesideTheLsRIsIgnored) {
    const std::string wanted = file("real/a.tfm");
    ASSERT_EQ(trove({"mkdb", texmf()}).status, 0);
    const std::string beside = ls_r() + ".index";
    ASSERT_EQ(source_of_ls_r(), "index " + beside);
    ASSERT_EQ(chmod(beside.c_str(), 0666), 0);
    EXPECT_EQ(find_all({"a.tfm"}).out, wanted + "\n");
    EXPECT_EQ(source_of_ls_r(), "index " + cached_index());
    ASSERT_FALSE(cached_index().empty());
    if (geteuid() == 0) {
        fs::remove(cached_index());
        ASSERT_EQ(chmod(beside.c_str(), 0644), 0);
        ASSERT_EQ(chown(beside.c_str(), 65534, 65534), 0);
        EXPECT_EQ(find_all({"a.tfm"}).out, wanted + "\n");
        EXPECT_EQ(source_of_ls_r(), "index " + cached_index());
    }
}
#endif

TEST_F(Index, ProcessesWritingTheSameIndexAtOnceLeaveOneWholeIndex) {
    const std::string wanted = file("p/a.tfm");
    std::string listing = "./p:\na.tfm\n";
    for (int i = 0; i < 20000; ++i) {
        listing += "filler" + std::to_string(i) + ".tfm\n";
    }
    tree_.write("texmf/ls-R", listing);
    std::vector<test_support::background_child> runs;
    for (int i = 0; i < 6; ++i) {
        runs.emplace_back(test_support::built_program("trove"),
                          std::vector<std::string>{"find", "a.tfm"}, env({}));
    }
    for (auto &run : runs) {
        const run_result r = run.finish();
        EXPECT_EQ(r.out, wanted + "\n");
        EXPECT_EQ(r.status, 0) << r.err;
    }
    ASSERT_EQ(cached().size(), 1u) << "no temporaries are left";
    EXPECT_EQ(source_of_ls_r(), "index " + cached_index());
}

TEST_F(Index, WithoutAWritableCacheTheLsRGoesIntoTheSharedTable) {
    const std::string wanted = file("r/a.tfm");
    tree_.write("texmf/ls-R", "./r:\na.tfm\n");
    // The cache's place is taken by a file: no folder can be made there.
    tree_.write("cache", "");
    EXPECT_EQ(find_all({"a.tfm"}).out, wanted + "\n");
    EXPECT_EQ(source_of_ls_r(), "shared table");
}

// A holder keeps the block's table of the ls-R it read. An ls-R changed since is answered by
// its index at once; with indexes off, the block's table answers as it always did.
TEST_F(Index, AHeldTableIsUsedOnlyWhileItsLsRIsUnchanged) {
    const std::string one = file("one/a.tfm");
    const std::string two = file("two/a.tfm");
    tree_.write("texmf/ls-R", "./one:\na.tfm\n");
    std::vector<std::string> held = env({"TROVE_INDEX=0"});
    test_support::background_child holder(test_support::built_program("trove-block-holder"), {},
                                          held);
    ASSERT_TRUE(holder.wait_ready());
    auto in_block = [&](const std::vector<std::string> &extra) {
        std::vector<std::string> e = held;
        e.erase(std::remove(e.begin(), e.end(), "TROVE_INDEX=0"), e.end());
        e.insert(e.end(), extra.begin(), extra.end());
        return test_support::run_program(test_support::built_program("trove"),
                                         {"find", "--format", "tfm", "a.tfm"}, e);
    };
    EXPECT_EQ(in_block({}).out, one + "\n");
    EXPECT_TRUE(cached().empty()) << "an unchanged ls-R is answered by the table";
    test_support::write_file(ls_r(), "./two:\na.tfm\n");
    EXPECT_EQ(in_block({}).out, two + "\n");
    EXPECT_EQ(in_block({"TROVE_INDEX=0"}).out, one + "\n");
    EXPECT_EQ(holder.stop(), 0);
}

// A block whose ls-R came from an index holds no table of it: a process with indexes off
// reads the ls-R itself, and one whose index went stale writes a new one, however long the
// holder lives.
TEST_F(Index, AProcessOfAnIndexedBlockAnswersWithIndexesOffAndAfterAChange) {
    const std::string one = file("one/a.tfm");
    const std::string two = file("two/a.tfm");
    tree_.write("texmf/ls-R", "./one:\na.tfm\n");
    std::vector<std::string> held = env({});
    test_support::background_child holder(test_support::built_program("trove-block-holder"), {},
                                          held);
    ASSERT_TRUE(holder.wait_ready());
    auto in_block = [&](const std::vector<std::string> &args,
                        const std::vector<std::string> &extra) {
        std::vector<std::string> e = held;
        e.insert(e.end(), extra.begin(), extra.end());
        return test_support::run_program(test_support::built_program("trove"), args, e);
    };
    const std::vector<std::string> find{"find", "--format", "tfm", "a.tfm"};
    EXPECT_EQ(in_block(find, {"TROVE_INDEX=0"}).out, one + "\n");
    EXPECT_NE(
        in_block({"status"}, {"TROVE_INDEX=0"}).out.find(ls_r() + ": read into this process\n"),
        std::string::npos);
    test_support::write_file(ls_r(), "./two:\na.tfm\n");
    EXPECT_EQ(in_block(find, {}).out, two + "\n");
    EXPECT_NE(in_block({"status"}, {}).out.find(ls_r() + ": index " + cached_index() + "\n"),
              std::string::npos);
    EXPECT_EQ(holder.stop(), 0);
}

}  // namespace
