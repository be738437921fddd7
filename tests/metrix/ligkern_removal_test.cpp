// Kern removal for every character ("* {} name"), which is applied for a run of statements at
// once: each statement must still see the removals of the statements before it.
#include <gtest/gtest.h>

#include <string>

#include "metrix/afm.h"
#include "metrix/ligkern.h"
#include "metrix/model.h"
#include "metrix_in_helpers.h"

namespace {

using namespace metrix;
using metrix_in_test::aliases_of;
using metrix_in_test::kerns_of;
using test_support::stream_holding;

// Aacute kerns only with glyphs that the built-in digit lines remove.
const char *const font =
    "C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\n"
    "C 86 ; WX 640 ; N V ; B 0 0 1 1 ;\n"
    "C 105 ; WX 280 ; N i ; B 0 0 1 1 ;\n"
    "C 49 ; WX 500 ; N one ; B 0 0 1 1 ;\n"
    "C 32 ; WX 250 ; N space ; B 0 0 1 1 ;\n"
    "C -1 ; WX 600 ; N Aacute ; B 0 0 1 1 ;\n"
    "KPX A V -80\nKPX A one -5\nKPX A i -10\nKPX V A -70\nKPX V space 3\n"
    "KPX Aacute one -4\nKPX Aacute space 2\nKPX one one -9\nKPX i V 4\n";

class LigkernRemovalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_model();
        read_afm(stream_holding(font));
    }
    void TearDown() override { reset_model(); }
    static void run_comment(const std::string &comment) {
        set_line(comment);
        parse_ligkern(0);
    }
};

TEST_F(LigkernRemovalTest, BuiltInLinesRemoveBeforeTheAccentsShareKerns) {
    apply_builtin_ligkern();
    EXPECT_EQ(kerns_of("A"), "i V ");
    EXPECT_EQ(kerns_of("V"), "A ");
    EXPECT_EQ(kerns_of("Aacute"), "");
    EXPECT_EQ(kerns_of("one"), "");
    // Aacute has no kerns left when "Aacute <> A" is read, so it takes A's.
    EXPECT_EQ(aliases_of("A"), "Aacute ");
}

TEST_F(LigkernRemovalTest, EachStatementSeesTheRemovalsBeforeIt) {
    struct {
        std::vector<std::string> comments;
        const char *a_kerns, *i_kerns, *a_aliases;
    } cases[] = {
        // Removals first, then a statement that reads the kerns, in one comment and in two.
        {{"% LIGKERN * {} one ; * {} space ; Aacute <> A ;"}, "i V ", "V ", "Aacute "},
        {{"% LIGKERN * {} one ; * {} space ;", "% LIGKERN Aacute <> A ;"}, "i V ", "V ", "Aacute "},
        // The sharing comes first: Aacute still has kerns of its own then.
        {{"% LIGKERN Aacute <> A ; * {} one ; * {} space ;"}, "i V ", "V ", ""},
        // A ligature statement between removals; removals of single characters among them.
        {{"% LIGKERN * {} V ; f i =: fi ; * {} one ; A {} i ; i {} * ;"}, "", "", ""},
        {{"% LIGKERN * {} * ; Aacute <> A ;"}, "", "", "Aacute "},
    };
    for (const auto &c : cases) {
        SetUp();
        for (const std::string &comment : c.comments)
            run_comment(comment);
        EXPECT_EQ(kerns_of("A"), c.a_kerns) << c.comments.front();
        EXPECT_EQ(kerns_of("i"), c.i_kerns) << c.comments.front();
        EXPECT_EQ(aliases_of("A"), c.a_aliases) << c.comments.front();
    }
}

TEST_F(LigkernRemovalTest, ADirectRemovalForEveryCharacterTakesEffectAtOnce) {
    remove_kerns("*", "V", nullptr);
    EXPECT_EQ(kerns_of("A"), "i one ");
    EXPECT_EQ(kerns_of("i"), "");
    EXPECT_EQ(kerns_of("V"), "space A ");
}

}  // namespace
