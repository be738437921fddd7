// The ls-R and aliases databases and the texfonts.map aliases, through the trove command on
// real trees: each case runs processes of its own on a shared block of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"

namespace {

using test_support::run_result;

// Runs the built trove command on a temporary tree and checks its output, its exit status and the
// ls-R text it writes. SetUp writes a texmf.cnf that makes the tree its own database path. A case
// then adds files, usually has mkdb list them, and looks names up with find, so whatever it adds
// or removes after mkdb shows where the listing and the disk part. The runs of a case share the
// block named in block_ until new_block() gives another name.
class Databases : public testing::Test {
  protected:
    void SetUp() override {
        // The $TEXMF references reach the file unexpanded, for trove to resolve. The trailing //
        // makes the font search cover subdirectories too.
        tree_.write("cnf/texmf.cnf", "TEXMF = " + texmf() + "\nTEXMFDBS = $TEXMF\n" +
                                         "TFMFONTS = $TEXMF//\n" +
                                         "TEXFONTMAPS = $TEXMF/fontname\n");
    }

    std::string texmf() const { return tree_.path("texmf"); }
    // Returns the full path, which cases compare with what find prints. The content is a mere
    // filler, as lookups go by name.
    std::string file(const std::string &relative) const {
        return tree_.write("texmf/" + relative, "x");
    }

    // HOME lies in the temporary tree, so nothing is looked up in the real home directory of
    // whoever runs the tests.
    std::vector<std::string> env(const std::vector<std::string> &extra = {}) const {
        std::vector<std::string> e{"PATH=/usr/bin:/bin", "HOME=" + tree_.root(),
                                   "TEXMFCNF=" + tree_.path("cnf"), "TROVE_SHM_NAME=" + block_};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    run_result trove(const std::vector<std::string> &args,
                     const std::vector<std::string> &extra = {}) const {
        return test_support::run_program(test_support::built_program("trove"), args, env(extra));
    }
    /// A new shared block, so that the next process reads the databases again.
    void new_block() { block_ = test_support::unique_block_name("db"); }
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling case
    // goes on.
    void mkdb() { ASSERT_EQ(trove({"mkdb", texmf()}).status, 0); }

    test_support::temp_tree tree_{"trove-db"};
    std::string block_ = test_support::unique_block_name("db");
};

// Entries are sorted, and a directory appears both as an entry of its parent and as a block. The
// block of a/sub comes before that of c, which shows the depth-first order. The two dot
// directories get neither entry nor block.
TEST_F(Databases, MkdbWritesOneBlockPerDirectoryDepthFirstWithoutHiddenOnes) {
    file("b.tfm");
    file("a/z.tfm");
    file("a/sub/y.tfm");
    file("c/x.tfm");
    file(".git/hidden.tfm");
    file("a/.cache/hidden.tfm");
    mkdb();
    EXPECT_EQ(tree_.read("texmf/ls-R"),
              ".:\na\nb.tfm\nc\nls-R\n\n./a:\nsub\nz.tfm\n\n./a/sub:\ny.tfm\n\n./c:\nx.tfm\n");
}

TEST_F(Databases, MkdbReplacesTheDatabaseAndLeavesNoTemporaryFile) {
    file("old.tfm");
    mkdb();
    // The database lists itself the first time as well: the same tree, the same ls-R.
    EXPECT_EQ(tree_.read("texmf/ls-R"), ".:\nls-R\nold.tfm\n");
    // Removing one file and adding another tells a full rewrite from an append: old.tfm must
    // vanish from the listing.
    std::filesystem::remove(tree_.path("texmf/old.tfm"));
    file("new.tfm");
    mkdb();
    EXPECT_EQ(tree_.read("texmf/ls-R"), ".:\nls-R\nnew.tfm\n");
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(texmf())) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The index beside the database is the command's too; no temporary of either is left.
    EXPECT_EQ(names, (std::vector<std::string>{"ls-R", "ls-R.index", "new.tfm"}));
}

// The message names the ls-R that could not be written, not the directory that is missing.
TEST_F(Databases, MkdbOfAMissingDirectoryFails) {
    const run_result r = trove({"mkdb", tree_.path("nowhere")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trove: can't write " + tree_.path("nowhere") + "/ls-R: No such file or directory\n");
}

// With no argument, the tree comes from TEXMFDBS in the texmf.cnf of SetUp.
TEST_F(Databases, MkdbWithoutArgumentsWritesEveryTreeOfTheDatabasePath) {
    file("f/a.tfm");
    ASSERT_EQ(trove({"mkdb"}).status, 0);
    EXPECT_EQ(tree_.read("texmf/ls-R"), ".:\nf\nls-R\n\n./f:\na.tfm\n");
}

TEST_F(Databases, TrustingSearchFindsEveryFileOfTheTreeThroughTheDatabase) {
    const std::vector<std::string> names{"top.tfm", "a/one.tfm", "a/b/two.tfm", "c/d/e/three.tfm"};
    for (const std::string &name : names) {
        file(name);
    }
    file(".hidden/secret.tfm");
    mkdb();
    new_block();
    for (const std::string &name : names) {
        const std::string base = std::filesystem::path(name).filename().string();
        const run_result r = trove({"find", "--format", "tfm", base}, {"TROVE_DEBUG=32"});
        EXPECT_EQ(r.out, texmf() + "/" + name + "\n") << r.err;
        // The right path alone could also come from a disk search; the match line in the trace
        // shows that the database gave it.
        EXPECT_NE(r.err.find("trvdebug:db:match(" + texmf() + "/" + name + ","), std::string::npos)
            << r.err;
    }
    // The file exists on disk, but mkdb leaves hidden directories out, and a plain find takes the
    // listing's silence as the answer.
    EXPECT_EQ(trove({"find", "--format", "tfm", "secret.tfm"}).status, 1);
}

TEST_F(Databases, AFileTheDatabaseDoesNotListIsFoundOnlyWhenItMustExist) {
    file("listed.tfm");
    mkdb();
    const std::string unlisted = file("sub/new.tfm");
    new_block();
    EXPECT_EQ(trove({"find", "--format", "tfm", "new.tfm"}).out, "");
    EXPECT_EQ(trove({"find", "--format", "tfm", "--must-exist", "new.tfm"}).out, unlisted + "\n");
}

// The ls-R still lists gone.tfm here, so a listed name counts as found only if its file exists.
TEST_F(Databases, AnEntryWhoseFileWasDeletedIsNotFound) {
    file("gone.tfm");
    mkdb();
    std::filesystem::remove(tree_.path("texmf/gone.tfm"));
    const run_result r = trove({"find", "--format", "tfm", "gone.tfm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(Databases, DoubleBangElementsAreSearchedOnlyThroughTheirDatabase) {
    file("listed.tfm");
    mkdb();
    file("unlisted.tfm");
    // The environment's TFMFONTS takes the place of the one in texmf.cnf for these runs.
    const std::vector<std::string> only_db{"TFMFONTS=!!" + texmf() + "//"};
    EXPECT_EQ(trove({"find", "--format", "tfm", "listed.tfm"}, only_db).out,
              texmf() + "/listed.tfm\n");
    // Without the !! prefix, --must-exist would go on to the disk and find this file.
    EXPECT_EQ(trove({"find", "--format", "tfm", "--must-exist", "unlisted.tfm"}, only_db).status,
              1);
    // Without a database covering it, such an element yields nothing either.
    std::filesystem::remove(tree_.path("texmf/ls-R"));
    new_block();
    EXPECT_EQ(trove({"find", "--format", "tfm", "--must-exist", "listed.tfm"}, only_db).status, 1);
}

// Both blocks have a path component that starts with a dot, so no entry is usable. The ls-R then
// doesn't count as covering the tree, and x.tfm is found on disk even without --must-exist.
TEST_F(Databases, ADatabaseOfHiddenDirectoriesOnlyIsNotUsed) {
    tree_.write("texmf/ls-R", "./.git:\nconfig\n\n./a/.svn:\nentries\n");
    const std::string on_disk = file("a/x.tfm");
    const run_result r = trove({"find", "--format", "tfm", "x.tfm"}, {"TROVE_DEBUG=2"});
    EXPECT_EQ(r.out, on_disk + "\n");
    const std::string warnings =
        "warning: trove: No usable entries in " + texmf() +
        "/ls-R.\nwarning: trove: See the manual for how to generate ls-R.\n";
    EXPECT_NE(r.err.find(warnings), std::string::npos) << r.err;
}

// The three entries are a.tfm and b.tfm in the top directory and c.tfm in x. The . and .. lines
// are not counted, and .git adds only to the hidden count, its entry d to nothing. TROVE_INDEX=0
// makes the run load the ls-R itself.
TEST_F(Databases, LoadingIsTracedWithItsCounts) {
    tree_.write("texmf/ls-R", ".:\na.tfm\nb.tfm\n.\n..\n\n./x:\nc.tfm\n\n./.git:\nd\n");
    const run_result r =
        trove({"find", "--format", "tfm", "a.tfm"}, {"TROVE_DEBUG=2", "TROVE_INDEX=0"});
    EXPECT_NE(r.err.find("trvdebug:" + texmf() +
                         "/ls-R: 3 entries in 2 directories (1 hidden).\n"
                         "trvdebug:ls-R hash table:"),
              std::string::npos)
        << r.err;
}

TEST_F(Databases, ANameWithADirectoryIsLookedUpInThatSubdirectory) {
    const std::string wanted = file("sub/a.tfm");
    file("other/a.tfm");
    mkdb();
    EXPECT_EQ(trove({"find", "--format", "tfm", "sub/a.tfm"}).out, wanted + "\n");
}

// The order is that of the blocks in the ls-R, where mkdb puts a before b.
TEST_F(Databases, SameNamesInSeveralDirectoriesComeInFileOrder) {
    const std::string first = file("a/x.tfm");
    const std::string second = file("b/x.tfm");
    mkdb();
    EXPECT_EQ(trove({"find", "--format", "tfm", "--all", "x.tfm"}).out,
              first + "\n" + second + "\n");
}

// The real name comes first on a line and its alias second, so other.tfm leads to target.tfm.
// Comment lines and the single word "lonely" must not disturb this.
TEST_F(Databases, TheAliasesDatabaseGivesFurtherNames) {
    const std::string target = file("fonts/target.tfm");
    tree_.write("texmf/aliases", "% comment\n# comment\ntarget.tfm other.tfm\nlonely\n");
    mkdb();
    EXPECT_EQ(trove({"find", "--format", "tfm", "other.tfm"}).out, target + "\n");
}

TEST_F(Databases, ASecondProcessAnswersFromTheTablesWithoutReadingAnyDatabase) {
    const std::string wanted = file("fonts/held.tfm");
    mkdb();
    // The holder gets the same block name as the find below and must stay alive until that has
    // run, as it keeps the tables in place.
    test_support::background_child holder(test_support::built_program("trove-block-holder"), {},
                                          env());
    ASSERT_TRUE(holder.wait_ready());
    const run_result r = trove({"find", "--format", "tfm", "held.tfm"}, {"TROVE_DEBUG=4"});
    EXPECT_EQ(r.out, wanted + "\n");
    EXPECT_EQ(r.err.find("ls-R"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("texmf.cnf"), std::string::npos) << r.err;
    EXPECT_EQ(holder.stop(), 0);
}

// Adds nothing to the fixture. No case here calls mkdb, so the fonts are found on disk.
class FontAliases : public Databases {};

// The suffix is set aside for the lookup: tir.tfm gives tir, the map turns that into ptmr8r, and
// .tfm is put back to find ptmr8r.tfm.
TEST_F(FontAliases, ANameIsFoundThroughItsAliasWithTheSuffixCarried) {
    const std::string real = file("fonts/ptmr8r.tfm");
    tree_.write("texmf/fontname/texfonts.map", "ptmr8r tir\n");
    EXPECT_EQ(trove({"find", "--format", "tfm", "tir.tfm"}).out, real + "\n");
}

TEST_F(FontAliases, MalformedLinesGiveWarningsWithTheirLineNumbers) {
    const std::string map = tree_.write("texmf/fontname/texfonts.map",
                                        "cmr10 % the real font\ninclude\ninclude missing.map\n"
                                        "a b % c % d\n");
    const run_result r = trove({"find", "--format", "tfm", "nothing.tfm"});
    EXPECT_EQ(r.err,
              "warning: " + map + ":1: Fontname alias missing for filename `cmr10'.\n" +
                  "warning: " + map + ":2: Filename argument for include directive missing.\n" +
                  "warning: " + map + ":3: Can't find fontname include file `missing.map'.\n");
}

TEST_F(FontAliases, IncludedFilesAreReadInPlaceAndASelfIncludeIsRefused) {
    const std::string real = file("fonts/inner.tfm");
    const std::string map =
        tree_.write("texmf/fontname/texfonts.map", "include more.map\nouter shared\n");
    const std::string more = tree_.write("texmf/fontname/more.map",
                                         "inner shared\ninclude texfonts.map\ninclude more.map\n");
    const run_result r = trove({"find", "--format", "tfm", "shared.tfm"});
    EXPECT_EQ(r.out, real + "\n");
    EXPECT_EQ(r.err, "warning: " + more + ":2: Fontname include file `" + map +
                         "' is being read already; not again.\n" + "warning: " + more +
                         ":3: Fontname include file `" + more +
                         "' is being read already; not again.\n");
}

// Only the table's name is looked for, so the counts and layout of the report are left open.
TEST_F(Databases, StatusShowsTheLoadedTables) {
    file("a.tfm");
    file("b.tfm");
    mkdb();
    const run_result r = trove({"status"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("TRV_HASH_DB"), std::string::npos) << r.out;
}

}  // namespace
