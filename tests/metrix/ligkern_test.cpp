// LIGKERN statements: ligatures, kern removal, kern sharing, the boundary character, and the
// messages of malformed statements.
#include "metrix/ligkern.h"

#include <gtest/gtest.h>

#include "metrix/afm.h"
#include "metrix/model.h"
#include "metrix_in_helpers.h"

namespace {

using namespace metrix;
using metrix_in_test::aliases_of;
using metrix_in_test::kerns_of;
using metrix_in_test::run_in_child;
using test_support::stream_holding;

// f, i, fi, A, V, Aacute and the boundary "||"; A and V kern with each other.
const char *const small_font =
    "C 102 ; WX 300 ; N f ; B 0 0 1 1 ; L i fi ;\n"
    "C 105 ; WX 280 ; N i ; B 0 0 1 1 ;\n"
    "C 174 ; WX 560 ; N fi ; B 0 0 1 1 ;\n"
    "C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\n"
    "C 86 ; WX 640 ; N V ; B 0 0 1 1 ;\n"
    "C -1 ; WX 600 ; N Aacute ; B 0 0 1 1 ;\n"
    "KPX A V -80\nKPX A i -10\nKPX V A -70\nKPX f i 5\n";

// The fixed-pitch line is put in front, so it is read before the character lines; f's "L i fi" is
// then dropped, as FixedPitchFontsGetNoLigatures expects.
void load_small_font(bool fixed = false) {
    reset_model();
    read_afm(stream_holding(std::string(fixed ? "IsFixedPitch true\n" : "") + small_font));
}

// Parsing starts at offset 0, so the comment text has to begin with its percent sign.
void run_comment(const std::string &comment) {
    set_line(comment);
    parse_ligkern(0);
}

// Entries appear in list order as "successor operator substitute; ", with " |" before the
// semicolon when the boundary flag is set. The character must exist in the model, since the lookup
// result is dereferenced unchecked.
std::string ligs_of(const char *name) {
    std::string text;
    for (const lig_entry &l : lookup_char(name)->ligs) {
        text += l.successor + " " + lig_op_symbols[l.operation] + " " + l.substitute +
                (l.boundary ? " |" : "") + "; ";
    }
    return text;
}

// The model is global state, so each test starts from a freshly read font and leaves an empty
// model behind. SetUp runs once per test; loops over cases must reload the font themselves.
class LigkernTest : public ::testing::Test {
  protected:
    void SetUp() override { load_small_font(); }
    void TearDown() override { reset_model(); }
};

// A new successor goes to the front of the list, while a known one has its entry replaced in
// place: "f l" then "f f" gives f, l, i, but a second "f i" leaves one entry. An unknown left
// character is ignored, an unknown substitute is stored by name, and the last statement needs no
// semicolon.
TEST_F(LigkernTest, LigatureStatements) {
    struct {
        const char *comment;
        const char *f_ligs;
    } cases[] = {
        {"% LIGKERN f i =: fi ; f i |=: fi ;", "i |=: fi; "},
        {"% LIGKERN f f =: ff ;", "f =: ff; i =: fi; "},
        {"% LIGKERN f l =: fl ; f f =: ff ;", "f =: ff; l =: fl; i =: fi; "},
        {"% LIGKERN f i |=:|>> fi ;", "i |=:|>> fi; "},
        {"% LIGKERN f || =:| fi ;", "|| =:| fi |; i =: fi; "},
        {"% LIGKERN nothing i =: fi ;", "i =: fi; "},
        {"%LIGKERN f x =: missing", "x =: missing; i =: fi; "},
        {"% LIGKERN\tf i =:|> fi;", "i =:|> fi;; "},  // "fi;" is one token
    };
    for (const auto &c : cases) {
        load_small_font();
        run_comment(c.comment);
        EXPECT_EQ(ligs_of("f"), c.f_ligs) << c.comment;
    }
}

// The font already gives f a ligature with i, and the statement replaces that single entry, so
// front() is the one just parsed. Reloading keeps one operator's result from hiding the next one's
// failure.
TEST_F(LigkernTest, OperatorsHaveTheirTableIndex) {
    for (size_t i = 0; i < lig_op_symbols.size(); ++i) {
        load_small_font();
        run_comment(std::string("% LIGKERN f i ") + lig_op_symbols[i] + " fi ;");
        EXPECT_EQ(lookup_char("f")->ligs.front().operation, static_cast<int>(i));
    }
    EXPECT_STREQ(lig_op_keywords[7], "/LIG/>>");
}

// The boundary flag belongs to a boundary successor; here the successor is f, so no " |" is
// expected.
TEST_F(LigkernTest, BoundaryLigatureOnTheLeftIsKept) {
    run_comment("% LIGKERN || f =: fi ;");
    EXPECT_EQ(ligs_of("||"), "f =: fi; ");
}

// The left side names the first glyph of a pair and the right side the second, so "A {} V" leaves
// V's kern with A alone. Kerns are listed newest first: A V then A i reads "i V ".
TEST_F(LigkernTest, KernRemoval) {
    struct {
        const char *comment;
        const char *a_kerns, *v_kerns, *f_kerns;
    } cases[] = {
        {"% LIGKERN A {} V ;", "i ", "A ", "i "}, {"% LIGKERN A {} * ;", "", "A ", "i "},
        {"% LIGKERN * {} A ;", "i V ", "", "i "}, {"% LIGKERN * {} i ;", "V ", "A ", ""},
        {"% LIGKERN * {} * ;", "", "", ""},       {"% LIGKERN nobody {} * ;", "i V ", "A ", "i "},
    };
    for (const auto &c : cases) {
        load_small_font();
        run_comment(c.comment);
        EXPECT_EQ(kerns_of("A"), c.a_kerns) << c.comment;
        EXPECT_EQ(kerns_of("V"), c.v_kerns) << c.comment;
        EXPECT_EQ(kerns_of("f"), c.f_kerns) << c.comment;
    }
}

// Aacute, i and fi have no kerns of their own and become aliases, newest first. V is refused
// because it still kerns with A, and an unknown name on the right adds nothing.
TEST_F(LigkernTest, KernSharingNeedsBothCharactersAndAKernlessLeftOne) {
    run_comment("% LIGKERN Aacute <> A ; i <> V ; V <> A ; Aacute <> nobody ; fi <> A ;");
    EXPECT_EQ(aliases_of("A"), "fi Aacute ");
    EXPECT_EQ(aliases_of("V"), "i ");
}

// The number has to reach two places, the global and the "||" entry's code.
TEST_F(LigkernTest, BoundaryAssignment) {
    run_comment("% LIGKERN || = 65 ;");
    EXPECT_EQ(boundary_char, 65);
    EXPECT_EQ(lookup_char("||")->tex_code, 65);
}

// The keyword is matched in upper case, with or without blanks before it, and a bare keyword
// counts as seen without raising the too-few-parameters message.
TEST_F(LigkernTest, OrdinaryCommentsAreNotLigkernComments) {
    struct {
        const char *comment;
        bool seen;
    } cases[] = {
        {"% an ordinary comment", false}, {"%LIGKER", false},
        {"% ligkern f i =: fi ;", false}, {"% LIGKERN", true},
        {"%  LIGKERN   ", true},          {"%LIGKERN f i =: fi ;", true},
    };
    for (const auto &c : cases) {
        load_small_font();
        // Cleared for every case, so that a true left by an earlier one cannot pass for this one's
        // result.
        ligkern_seen = false;
        run_comment(c.comment);
        EXPECT_EQ(ligkern_seen, c.seen) << c.comment;
        EXPECT_EQ(ligs_of("f"), "i =: fi; ") << c.comment;
    }
}

// Offset 6 is the percent sign after "/a /b ", while position 3 is the start of "/b", where the
// caller's own scan must be able to go on.
TEST_F(LigkernTest, ScanPositionIsRestored) {
    set_line("/a /b % LIGKERN f i =: fi ;");
    scan_pos = 3;
    parse_ligkern(6);
    EXPECT_EQ(scan_pos, 3);
    EXPECT_EQ(ligs_of("f"), "i =: fi; ");
}

// Fixed pitch suppresses ligatures from both the font and the comments, yet kern removal still
// works.
TEST_F(LigkernTest, FixedPitchFontsGetNoLigatures) {
    load_small_font(true);
    EXPECT_EQ(ligs_of("f"), "");
    run_comment("% LIGKERN f i =: fi ; || || =: fi ;");
    EXPECT_EQ(ligs_of("f"), "");
    EXPECT_EQ(ligs_of("||"), "");
    run_comment("% LIGKERN A {} V ;");
    EXPECT_EQ(kerns_of("A"), "i ");
}

// Digit kerns go in both directions, so A loses its kern with one but keeps "i V ". The hyphen
// ligature is stored although the font has no endash.
TEST_F(LigkernTest, BuiltinLinesAddLigaturesDropDigitKernsAndShareAccentKerns) {
    reset_model();
    read_afm(stream_holding(std::string(small_font) +
                            "C 48 ; WX 500 ; N zero ; B 0 0 1 1 ;\n"
                            "C 49 ; WX 500 ; N one ; B 0 0 1 1 ;\n"
                            "C 45 ; WX 333 ; N hyphen ; B 0 0 1 1 ;\n"
                            "KPX zero one -20\nKPX one zero -20\nKPX A one -5\nKPX one A -5\n"
                            "KPX hyphen A -3\n"));
    apply_builtin_ligkern();
    EXPECT_EQ(ligs_of("f"), "f =: ff; l =: fl; i =: fi; ");
    EXPECT_EQ(ligs_of("hyphen"), "hyphen =: endash; ");
    EXPECT_EQ(kerns_of("zero"), "");
    EXPECT_EQ(kerns_of("one"), "");
    EXPECT_EQ(kerns_of("A"), "i V ");
    EXPECT_EQ(kerns_of("hyphen"), "A ");
    EXPECT_EQ(aliases_of("A"), "Aacute ");
    EXPECT_EQ(line_record, "% LIGKERN ff l =: ffl ;");
}

struct message_case {
    std::string comment;
    std::string message;
    // Number of spaces printed before the caret, hence a zero-based column in the comment.
    int caret;
};

// The statement's line and the caret where the scan stopped.
std::string with_context(const message_case &c) {
    return c.message + "\n" + c.comment + "\n" + std::string(c.caret, ' ') + "^\n";
}

// A statement is read through its semicolon before it is checked, so in "a b ;" the semicolon at
// column 14 puts the caret at 15. Too many parameters stops earlier, at the fifth token and the
// blank after it: e at 18 gives 20. The eleven-digit number must be reported as out of range, not
// wrapped into it. Each case runs in a child because the error ends the process.
TEST(LigkernMessages, MalformedStatementsEndTheProgram) {
    const message_case cases[] = {
        {"% LIGKERN a b c d e ;", "! too many parameters in lig kern data", 20},
        {"% LIGKERN a b c d e f g", "! too many parameters in lig kern data", 20},
        {"% LIGKERN a b ;", "! too few parameters in lig kern data", 15},
        {"% LIGKERN f i =: fi ; ; f l =: fl ;", "! too few parameters in lig kern data", 24},
        {"% LIGKERN f i =: ;", "! bad form in LIGKERN command", 18},
        {"% LIGKERN f i => fi ;", "! bad ligature op specified", 21},
        {"% LIGKERN || = x ;", "! expected number assignment for boundary char", 18},
        {"% LIGKERN || = 256 ;", "! boundary character number must be 0..255", 20},
        {"% LIGKERN || = -1 ;", "! boundary character number must be 0..255", 19},
        {"% LIGKERN || = 99999999999 ;", "! boundary character number must be 0..255", 28},
        {"% LIGKERN || = 1 ; || = 2 ;", "! multiple boundary character commands?", 27},
        {"% LIGKERN f i =: || ;", "! you can't lig to the boundary character!", 21},
        {"% LIGKERN || || =: fi ;", "! you can't lig boundarychar boundarychar!", 23},
    };
    for (const message_case &c : cases) {
        auto result = run_in_child([&] {
            load_small_font();
            run_comment(c.comment);
        });
        EXPECT_EQ(result.status, 1) << c.comment;
        EXPECT_EQ(result.err, with_context(c)) << c.comment;
    }
}

// The operator and the substitute are checked even where no ligature will be stored, with the same
// messages and carets as for a proportional font.
TEST(LigkernMessages, FixedPitchStillChecksOperatorAndBoundaryResult) {
    const message_case cases[] = {
        {"% LIGKERN f i => fi ;", "! bad ligature op specified", 21},
        {"% LIGKERN f i =: || ;", "! you can't lig to the boundary character!", 21},
    };
    for (const message_case &c : cases) {
        auto result = run_in_child([&] {
            load_small_font(true);
            run_comment(c.comment);
        });
        EXPECT_EQ(result.status, 1) << c.comment;
        EXPECT_EQ(result.err, with_context(c)) << c.comment;
    }
    // A boundary pair, fatal in a proportional font, is passed over here, and the child ends
    // normally.
    auto result = run_in_child([] {
        load_small_font(true);
        run_comment("% LIGKERN || || =: fi ;");
    });
    EXPECT_EQ(result.status, 0);
}

// No font is loaded, so the model has no "||" entry to take the code, and the assignment fails.
TEST(LigkernMessages, BoundaryNeedsThePseudoCharacter) {
    auto result = run_in_child([] { run_comment("% LIGKERN || = 5 ;"); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              with_context({"% LIGKERN || = 5 ;", "! internal error: boundary char", 18}));
}

// The limit of one assignment holds across comments, even when the value is the same. The context
// shows the second comment, with the caret after its last semicolon at column 29.
TEST(LigkernMessages, ASecondAssignmentAnywhereInTheRunFails) {
    auto result = run_in_child([] {
        load_small_font();
        run_comment("% LIGKERN || = 1 ;");
        run_comment("% LIGKERN f i =: fi ; || = 1 ;");
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_context({"% LIGKERN f i =: fi ; || = 1 ;",
                                        "! multiple boundary character commands?", 30}));
}

}  // namespace
