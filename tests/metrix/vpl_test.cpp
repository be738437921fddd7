/*
 * Builds small fonts by hand in the converter's global model, writes them as VPL and compares the
 * text with what is expected. The fixture resets the model before a test; the test adds
 * characters, kerns, ligatures and options, and run() then assigns codes, makes small capitals at
 * levels above 1, writes a temporary file and reads it back. Since model and options are global,
 * they must be set before run(). Cases that print a message or exit go through a child process.
 * The last part also runs the built program on a sample font and checks its TFM and VPL files.
 */
#include "metrix/vpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "files.h"
#include "metrix/assign.h"
#include "metrix/encoding.h"
#include "metrix/model.h"
#include "metrix/tfm.h"
#include "skips.h"
#include "texfont/tfm_reader.h"
#include "writer_fixture.h"

namespace metrix_out_test {
namespace {

using metrix::adobe_char;
using metrix::options;
using metrix::read_tfm_bytes;
using metrix::tfm_file;

// The group that starts with "(<head>" at the start of a line, up to its closing parenthesis.
std::string block(const std::string &text, const std::string &head) {
    // The newline makes the head match to the end of its line, so a longer head that begins the
    // same way is not taken. A missing group gives a text in angle brackets, and the failed
    // comparison then names the head.
    size_t start = text.find("(" + head + "\n");
    while (start != std::string::npos && start > 0 && text[start - 1] != ' ' &&
           text[start - 1] != '\n') {
        start = text.find("(" + head + "\n", start + 1);
    }
    if (start == std::string::npos) {
        return "<no " + head + ">";
    }
    // The first character is the opening parenthesis, so depth is 1 after one step and back at 0
    // at its partner. The newline after the group is left out.
    int depth = 0;
    for (size_t i = start; i < text.size(); ++i) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0) {
            return text.substr(start, i + 1 - start);
        }
    }
    return "<unbalanced " + head + ">";
}

class VplTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clean_model();
        // Code -1 keeps the boundary out of adobe_by_code. The pointer is held while tests add
        // characters, as are references from add_char, so the model must not move its characters
        // in storage.
        boundary_ = &add_char("||", -1, -1);
        options.output_base = "ptmr";
        options.title_text = "metrix ptmr -v ptmr";
        options.vpl_level = 1;
        metrix::out_vector = metrix::builtin_encoding();
        metrix::coding_scheme = "AdobeStandardEncoding";
        metrix::font_space = 250;
        metrix::x_height = 450;
    }
    std::string run() {
        // Codes come first, because the writer names characters, kerns and ligatures by them. The
        // output vector must be complete by now.
        metrix::assign_codes();
        if (options.vpl_level > 1) {
            metrix::make_smallcaps();
        }
        options.vpl_file = out_.open_for_writing();
        metrix::write_vpl();
        // contents() closes the stream before reading, so buffered text has reached the file;
        // options.vpl_file is unusable afterwards.
        return out_.contents();
    }
    adobe_char &kern(adobe_char &left, const std::string &right, int amount) {
        // The newest kern goes to the front of the list. Returning left lets a call wrap add_char.
        left.kerns.push_front(metrix::kern_entry{right, amount});
        return left;
    }
    adobe_char *boundary_ = nullptr;
    temp_file out_;
};

// A has code 65 on both sides and needs no MAP; V has raw code 200 but is placed at the letter V,
// so it maps to octal 310. A's right edge 730 lies 8 beyond its width 722, hence CHARIC 8, while V
// ends at 700 and gets none. V's lower edge of -15 becomes depth 15. Zero dimensions are left out,
// as the space shows.
TEST_F(VplTest, WholeFileOfASmallFont) {
    add_char("space", 32, 250);
    kern(add_char("A", 65, 722, 15, 0, 730, 674), "V", -80);
    add_char("V", 200, 722, 16, -15, 700, 662);
    EXPECT_EQ(run(),
              "(VTITLE Created by metrix ptmr -v ptmr)\n"
              "(COMMENT Please edit that VTITLE if you edit this file)\n"
              "(FAMILY TeX-ptmr)\n"
              "(CODINGSCHEME AdobeStandardEncoding + TeX text)\n"
              "(DESIGNSIZE R 10.0)\n"
              "(DESIGNUNITS R 1000)\n"
              "(COMMENT DESIGNSIZE (1 em) IS IN POINTS)\n"
              "(COMMENT OTHER DIMENSIONS ARE MULTIPLES OF DESIGNSIZE/1000)\n"
              "(FONTDIMEN\n"
              "   (SPACE D 250)\n"
              "   (STRETCH D 200)\n"
              "   (SHRINK D 100)\n"
              "   (XHEIGHT D 450)\n"
              "   (QUAD D 1000)\n"
              "   (EXTRASPACE D 111)\n"
              "   )\n"
              "(MAPFONT D 0\n"
              "   (FONTNAME ptmr)\n"
              "   )\n"
              "(LIGTABLE\n"
              "   (LABEL C A)\n"
              "   (KRN C V R -80)\n"
              "   (STOP)\n"
              "   )\n"
              "(CHARACTER O 40 (comment space)\n"
              "   (CHARWD R 250)\n"
              "   )\n"
              "(CHARACTER C A\n"
              "   (CHARWD R 722)\n"
              "   (CHARHT R 674)\n"
              "   (CHARIC R 8)\n"
              "   )\n"
              "(CHARACTER C V\n"
              "   (CHARWD R 722)\n"
              "   (CHARHT R 662)\n"
              "   (CHARDP R 15)\n"
              "   (MAP\n"
              "      (SETCHAR O 310)\n"
              "      )\n"
              "   )\n");
}

// QUAD follows the extension, 1000 * 1.2 = 1200, while SPACE and XHEIGHT keep their values from
// SetUp. Fixed pitch drops STRETCH and SHRINK and makes EXTRASPACE equal to the space, 250 instead
// of 111.
TEST_F(VplTest, FontDimensionsOfASlantedExtendedFixedPitchFont) {
    add_char("A", 65, 600);
    metrix::slant_value = 0.2125566;
    metrix::fixed_pitch = true;
    options.efactor = 1.2f;
    EXPECT_EQ(block(run(), "FONTDIMEN"),
              "(FONTDIMEN\n"
              "   (SLANT R 0.212557)\n"
              "   (SPACE D 250)\n"
              "   (XHEIGHT D 450)\n"
              "   (QUAD D 1200)\n"
              "   (EXTRASPACE D 250)\n"
              "   )");
}

// Settings and the family name they must give. Suffixes keep a fixed order: -E for an extension
// other than 1, -S for a slant other than 0, -CSC for a level above 1.
struct family_case {
    std::string base;
    float efactor, slant;
    int level;
    std::string family;
};

class VplFamilyTest : public VplTest, public ::testing::WithParamInterface<family_case> {};

TEST_P(VplFamilyTest, NamesTheFamily) {
    const family_case &c = GetParam();
    options.output_base = c.base;
    options.efactor = c.efactor;
    options.slant = c.slant;
    options.vpl_level = c.level;
    add_char("A", 65, 600);
    std::string text = run();
    EXPECT_NE(text.find("\n(FAMILY " + c.family + ")\n"), std::string::npos) << text;
}

// The base gives way when the whole name would pass 19 characters. TeX-averylongname has 17 and
// stays. TeX-abcdefghijkl-E-S-CSC would have 24, so the first five letters and the last two
// remain, which makes 4 + 7 + 8 = 19.
INSTANTIATE_TEST_SUITE_P(
    Settings, VplFamilyTest,
    ::testing::Values(family_case{"ptmr", 1, 0, 1, "TeX-ptmr"},
                      family_case{"ptmr", 1.2f, 0, 1, "TeX-ptmr-E"},
                      family_case{"ptmr", 1, 0.1f, 2, "TeX-ptmr-S-CSC"},
                      family_case{"ptmr", 1, 0, 3, "TeX-ptmr-CSC"},
                      family_case{"averylongname", 1, 0, 1, "TeX-averylongname"},
                      family_case{"abcdefghijkl", 1.2f, 0.1f, 2, "TeX-abcdekl-E-S-CSC"}));

TEST_F(VplTest, CodingSchemeAloneWhenBothVectorsAgree) {
    // The built-in output vector is also called TeX text, so the name stands once instead of being
    // joined to itself with a plus sign.
    metrix::coding_scheme = "TeX text";
    add_char("A", 65, 600);
    EXPECT_NE(run().find("\n(CODINGSCHEME TeX text)\n"), std::string::npos);
}

TEST_F(VplTest, LongCodingSchemeIsCutWithAWarning) {
    metrix::coding_scheme = "AVeryLongEncodingSchemeNameIndeed";  // + " + TeX text" = 44
    add_char("A", 65, 600);
    // The child's error output is captured for comparison, while its VPL goes to this test's own
    // file, which the parent reads below.
    child_result r = run_in_child([&] { run(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Coding scheme too long; shortening to 39 characters.\n");
    // The scheme's 33 characters and the six of the shortened ending make 39.
    EXPECT_NE(out_.contents().find("\n(CODINGSCHEME AVeryLongEncodingSchemeNameIndeed + TeX)\n"),
              std::string::npos);
}

TEST_F(VplTest, CodesAsLettersOrOctalWithComments) {
    add_char("A", 65, 600);
    add_char("zero", 48, 500);
    add_char("space", 32, 250);
    std::string text = run();
    EXPECT_NE(text.find("\n(CHARACTER C A\n"), std::string::npos);
    EXPECT_NE(text.find("\n(CHARACTER C 0\n"), std::string::npos);
    EXPECT_NE(text.find("\n(CHARACTER O 40 (comment space)\n"), std::string::npos);
}

// The option reaches labels and kerns as well as CHARACTER lines: 65 becomes octal 101 and 48
// octal 60. In the LIGTABLE the name follows the closed group.
TEST_F(VplTest, OctalOptionWritesEveryCodeInOctal) {
    options.octal_codes = true;
    kern(add_char("A", 65, 600), "zero", -10);
    add_char("zero", 48, 500);
    std::string text = run();
    EXPECT_NE(text.find("\n(CHARACTER O 101 (comment A)\n"), std::string::npos);
    EXPECT_EQ(block(text, "LIGTABLE"),
              "(LIGTABLE\n"
              "   (LABEL O 101) (comment A)\n"
              "   (KRN O 60 R -10) (comment zero)\n"
              "   (STOP)\n"
              "   )");
}

// Aacute has no raw code and gets the free code 128, octal 200. Parts are placed from its origin,
// but a SETCHAR moves the current point by the character's width: after A that is 600, so the
// acute at 50 needs MOVERIGHT 50 - 600 = -550. The upward shift of 150 is written unchanged.
TEST_F(VplTest, CompositeIsDrawnFromItsParts) {
    add_char("A", 65, 600, 0, 0, 600, 700);
    add_char("acute", 194, 333, 100, 500, 300, 690);
    adobe_char &aacute = add_char("Aacute", -1, 600, 0, 0, 600, 900);
    add_part(aacute, "A", 0, 0);
    add_part(aacute, "acute", 50, 150);
    EXPECT_EQ(block(run(), "CHARACTER O 200 (comment Aacute)"),
              "(CHARACTER O 200 (comment Aacute)\n"
              "   (CHARWD R 600)\n"
              "   (CHARHT R 900)\n"
              "   (MAP\n"
              "      (SETCHAR O 101)\n"
              "      (MOVERIGHT R -550)\n"
              "      (MOVEUP R 150)\n"
              "      (SETCHAR O 302)\n"
              "      )\n"
              "   )");
}

TEST_F(VplTest, CharacterAtItsRawCodeHasNoMap) {
    add_char("B", 66, 600);
    EXPECT_EQ(block(run(), "CHARACTER C B"), "(CHARACTER C B\n   (CHARWD R 600)\n   )");
}

// The acute reaches 690 alone and 700 in aacute, so it was raised by 10; the x-height 450 plus 10
// gives 460. vpl_height is called directly, without assigning codes or writing a file.
TEST_F(VplTest, HeightOfALetterComesFromItsAccentedForm) {
    add_char("a", 97, 500, 0, 0, 480, 460);
    add_char("aacute", 225, 500, 0, 0, 480, 700);
    add_char("acute", 194, 333, 0, 0, 300, 690);
    metrix::x_height = 450;
    EXPECT_EQ(metrix::vpl_height(*metrix::lookup_char("a")), 700 - 690 + 450);
    metrix::x_height = 50;  // too small to trust
    EXPECT_EQ(metrix::vpl_height(*metrix::lookup_char("a")), 460);
    EXPECT_EQ(metrix::vpl_height(*metrix::lookup_char("aacute")), 700);  // name of two letters
}

// Capital kerns are repeated for small capitals at 0.8: A with V at -50 gives A with v and a with
// v at -40.0, and T with A at -80 gives T with a at -64.0. V has no kerns, so v gets no program.
// Programs come in code order, although T was added before A.
TEST_F(VplTest, SmallCapitalKerns) {
    options.vpl_level = 2;
    kern(add_char("T", 84, 611), "A", -80);
    kern(add_char("A", 65, 722, 0, 0, 700, 674), "V", -50);
    add_char("V", 86, 722);
    add_char("a", 97, 444);
    add_char("v", 118, 500);
    std::string text = run();
    EXPECT_EQ(block(text, "LIGTABLE"),
              "(LIGTABLE\n"
              "   (LABEL C A)\n"
              "   (KRN C V R -50)\n"
              "   (KRN C v R -40.0)\n"
              "   (STOP)\n"
              "   (LABEL C T)\n"
              "   (KRN C A R -80)\n"
              "   (KRN C a R -64.0)\n"
              "   (STOP)\n"
              "   (LABEL C a)\n"
              "   (KRN C v R -40.0)\n"
              "   (STOP)\n"
              "   )");
    // The lowercase width 444 is dropped: the capital's 722 and 674 times 0.8 give 577.6 and
    // 539.2, and raw code 65, octal 101, is drawn from the reduced font 1.
    EXPECT_EQ(block(text, "CHARACTER C a"),
              "(CHARACTER C a\n"
              "   (CHARWD R 577.6)\n"
              "   (CHARHT R 539.2)\n"
              "   (MAP\n"
              "      (SELECTFONT D 1)\n"
              "      (SETCHAR O 101)\n"
              "      )\n"
              "   )");
    EXPECT_EQ(block(text, "MAPFONT D 1"),
              "(MAPFONT D 1\n   (FONTNAME ptmr)\n   (FONTAT D 800)\n   )");
}

// Two S at 0.8 give the width, 2 * 500 * 0.8 = 800.0; height 700 and depth 10 are scaled once, to
// 560.0 and 8.0. The raw glyph at 251 is not drawn in this group.
TEST_F(VplTest, SmallSharpSIsTwoScaledCapitalS) {
    options.vpl_level = 2;
    add_char("S", 83, 500, 0, -10, 480, 700);
    add_char("germandbls", 251, 500, 0, -10, 480, 700);
    EXPECT_EQ(block(run(), "CHARACTER O 31 (comment germandbls)"),
              "(CHARACTER O 31 (comment germandbls)\n"
              "   (CHARWD R 800.0)\n"
              "   (CHARHT R 560.0)\n"
              "   (CHARDP R 8.0)\n"
              "   (MAP\n"
              "      (SELECTFONT D 1)\n"
              "      (SETCHAR O 123)\n"
              "      (SETCHAR O 123)\n"
              "      )\n"
              "   )");
}

// A's kern_like names characters that share its kerns. A label applies to the instructions after
// it, so Aacute's must stand before the KRN.
TEST_F(VplTest, KernSharingLabelComesBeforeTheFirstKern) {
    kern(add_char("A", 65, 722), "V", -80);
    add_char("V", 86, 722);
    adobe_char &aacute = add_char("Aacute", 193, 722);
    adobe_char &ograve = add_char("Ograve", 210, 722);  // O has no kerns: no effect
    adobe_char &o = add_char("O", 79, 778);
    metrix::lookup_char("A")->kern_like.push_front(metrix::kern_alias{&aacute});
    o.kern_like.push_front(metrix::kern_alias{&ograve});
    EXPECT_EQ(block(run(), "LIGTABLE"),
              "(LIGTABLE\n"
              "   (LABEL C A)\n"
              "   (LABEL O 301) (comment Aacute)\n"
              "   (KRN C V R -80)\n"
              "   (STOP)\n"
              "   )");
}

// An alias is labelled only where the aliased character has no program of its own when the
// file is written, and once: a code labelled twice would mean two different fonts.
struct alias_case {
    // Becomes part of the generated test name, so it must hold no spaces or punctuation.
    const char *name;
    std::function<void(adobe_char &aacute)> own;  // what Aacute gets after the alias is made
    bool second_alias;                            // Aacute <> V as well as Aacute <> A
    const char *ligtable;
};

class VplAliasTest : public VplTest, public ::testing::WithParamInterface<alias_case> {};

// A's program is written before V's, 65 before 86, so an alias on both is labelled under A. fi and
// i serve the ligature cases and leave the other tables unchanged.
TEST_P(VplAliasTest, LabelsEachCodeOnce) {
    const alias_case &c = GetParam();
    kern(add_char("A", 65, 722), "V", -80);
    kern(add_char("V", 86, 722), "A", -70);
    add_char("fi", 174, 556);
    add_char("i", 105, 278);
    adobe_char &aacute = add_char("Aacute", 193, 722);
    metrix::lookup_char("A")->kern_like.push_front(metrix::kern_alias{&aacute});
    if (c.second_alias) {
        metrix::lookup_char("V")->kern_like.push_front(metrix::kern_alias{&aacute});
    }
    // Runs after the aliases are stored, so the writer has to judge Aacute's own program from the
    // model as it stands at writing.
    c.own(aacute);
    std::string table = block(run(), "LIGTABLE");
    EXPECT_EQ(table, c.ligtable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VplAliasTest,
    ::testing::Values(alias_case{"KeptWithoutAProgramOfItsOwn", [](adobe_char &) {}, false,
                                 "(LIGTABLE\n"
                                 "   (LABEL C A)\n"
                                 "   (LABEL O 301) (comment Aacute)\n"
                                 "   (KRN C V R -80)\n"
                                 "   (STOP)\n"
                                 "   (LABEL C V)\n"
                                 "   (KRN C A R -70)\n"
                                 "   (STOP)\n"
                                 "   )"},
                      alias_case{"DroppedForKernsOfItsOwn",
                                 [](adobe_char &a) {
                                     // The -90 tells Aacute's own program from the shared -80. It
                                     // follows V's, since 193 is above 86.
                                     a.kerns.push_front(metrix::kern_entry{"V", -90});
                                 },
                                 false,
                                 "(LIGTABLE\n"
                                 "   (LABEL C A)\n"
                                 "   (KRN C V R -80)\n"
                                 "   (STOP)\n"
                                 "   (LABEL C V)\n"
                                 "   (KRN C A R -70)\n"
                                 "   (STOP)\n"
                                 "   (LABEL O 301) (comment Aacute)\n"
                                 "   (KRN C V R -90)\n"
                                 "   (STOP)\n"
                                 "   )"},
                      alias_case{"DroppedForALigatureOfItsOwn",
                                 [](adobe_char &a) {
                                     // A ligature without any kern is enough for a program of its
                                     // own. fi keeps raw code 174, octal 256.
                                     a.ligs.push_front(metrix::lig_entry{"i", "fi", 0, 0});
                                 },
                                 false,
                                 "(LIGTABLE\n"
                                 "   (LABEL C A)\n"
                                 "   (KRN C V R -80)\n"
                                 "   (STOP)\n"
                                 "   (LABEL C V)\n"
                                 "   (KRN C A R -70)\n"
                                 "   (STOP)\n"
                                 "   (LABEL O 301) (comment Aacute)\n"
                                 "   (LIG C i O 256)\n"
                                 "   (STOP)\n"
                                 "   )"},
                      alias_case{"KeptWhereAKernlessLigatureIsNotWritten",
                                 [](adobe_char &a) {
                                     // The model has no such result character, so the ligature
                                     // yields no instruction and Aacute counts as having no
                                     // program.
                                     a.ligs.push_front(metrix::lig_entry{"i", "nosuchglyph", 0, 0});
                                 },
                                 false,
                                 "(LIGTABLE\n"
                                 "   (LABEL C A)\n"
                                 "   (LABEL O 301) (comment Aacute)\n"
                                 "   (KRN C V R -80)\n"
                                 "   (STOP)\n"
                                 "   (LABEL C V)\n"
                                 "   (KRN C A R -70)\n"
                                 "   (STOP)\n"
                                 "   )"},
                      alias_case{"LabelledOnceForTwoAliases", [](adobe_char &) {}, true,
                                 "(LIGTABLE\n"
                                 "   (LABEL C A)\n"
                                 "   (LABEL O 301) (comment Aacute)\n"
                                 "   (KRN C V R -80)\n"
                                 "   (STOP)\n"
                                 "   (LABEL C V)\n"
                                 "   (KRN C A R -70)\n"
                                 "   (STOP)\n"
                                 "   )"}),
    [](const auto &info) { return std::string(info.param.name); });

// The third value of lig_entry shows as the operator: 0 gives LIG, 1 gives /LIG and 2 gives /LIG>.
// Entries are written from the front of the list, so f's later push with the boundary precedes the
// pair with i. The boundary's program comes before those of coded characters.
TEST_F(VplTest, LigaturesAndTheBoundary) {
    // Places fi at 128, octal 200, instead of its raw code 174; this must be set before run()
    // assigns codes.
    metrix::out_vector.names[128] = "fi";
    adobe_char &f = add_char("f", 102, 333);
    add_char("i", 105, 278);
    add_char("fi", 174, 556);
    add_char("hyphen", 45, 333);
    metrix::out_vector.names[127] = "hyphen";
    f.ligs.push_front(metrix::lig_entry{"i", "fi", 0, 0});
    f.ligs.push_front(metrix::lig_entry{"||", "fi", 1, 1});
    f.ligs.push_front(metrix::lig_entry{"i", "ffi", 0, 0});  // no ffi: dropped
    boundary_->ligs.push_front(metrix::lig_entry{"i", "fi", 2, 0});
    // Both hold 45, octal 55, which appears in the BOUNDARYCHAR line and as the right partner in
    // f's ligature.
    metrix::boundary_char = 45;
    boundary_->tex_code = 45;
    std::string text = run();
    EXPECT_NE(text.find("\n(BOUNDARYCHAR O 55)\n"), std::string::npos);
    EXPECT_EQ(block(text, "LIGTABLE"),
              "(LIGTABLE\n"
              "   (LABEL BOUNDARYCHAR)\n"
              "   (/LIG> C i O 200)\n"
              "   (STOP)\n"
              "   (LABEL C f)\n"
              "   (/LIG O 55 O 200)\n"
              "   (LIG C i O 200)\n"
              "   (STOP)\n"
              "   )");
}

// Since F exists, f is drawn as a small capital and its lowercase ligature is dropped; the
// LIGTABLE group is still written, but empty. The sample font's output below has no F, and there f
// keeps its ligature.
TEST_F(VplTest, SmallCapitalHasNoLigatures) {
    options.vpl_level = 2;
    adobe_char &f = add_char("f", 102, 333);
    add_char("F", 70, 556);
    add_char("i", 105, 278);
    add_char("fi", 174, 556);
    metrix::out_vector.names[128] = "fi";
    f.ligs.push_front(metrix::lig_entry{"i", "fi", 0, 0});
    EXPECT_EQ(block(run(), "LIGTABLE"), "(LIGTABLE\n   )");
}

// A SETCHAR must name a character of the raw font, that is of the TFM file.
TEST_F(VplTest, EverySetcharNamesACharacterOfTheTfmFile) {
    options.vpl_level = 2;
    add_char("a", 97, 500);
    add_char("A", -1, 600);  // capital neither raw nor composite
    add_char("B", 66, 600);
    adobe_char &inner = add_char("Bbar", -1, 600);  // a composite without raw glyph ...
    add_part(inner, "B", 0, 0);
    adobe_char &outer = add_char("Bbarbar", -1, 600);  // ... used as a part
    add_part(outer, "Bbar", 0, 0);
    add_part(outer, "B", 10, 20);
    temp_file tfm;
    // The TFM is written from the raw characters before run() assigns codes and makes small
    // capitals, and is the reference for the SETCHAR codes.
    options.tfm_file = tfm.open_for_writing();
    metrix::build_tfm();
    metrix::write_tfm();
    std::string error;
    std::optional<tfm_file> f = read_tfm_bytes(to_bytes(tfm.contents()), error);
    ASSERT_TRUE(f) << error;
    std::string text = run();
    std::regex setchar("\\(SETCHAR O ([0-7]+)\\)");
    int seen = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), setchar), end; m != end; ++m, ++seen) {
        int code = std::stoi((*m)[1].str(), nullptr, 8);
        // The bounds are asserted, not merely expected, because the code less bc is used as an
        // index into chars. In a TFM file a width index of 0 marks a code without a character.
        ASSERT_GE(code, f->counts.bc) << text;
        ASSERT_LE(code, f->counts.ec) << text;
        EXPECT_NE(f->chars[size_t(code - f->counts.bc)].width_index, 0) << code;
    }
    // Without this count the loop would also pass when nothing matched. B itself stands at its raw
    // code and needs no SETCHAR.
    EXPECT_EQ(seen, 2);  // B inside Bbar and inside Bbarbar; Bbar itself is left out
    // A has neither a raw code nor parts, so font 1 is selected but nothing is drawn. The width
    // still comes from the capital, 600 * 0.8 = 480.0.
    EXPECT_EQ(block(text, "CHARACTER C a"),
              "(CHARACTER C a\n"
              "   (CHARWD R 480.0)\n"
              "   (MAP\n"
              "      (SELECTFONT D 1)\n"
              "      )\n"
              "   )");
}

// ---- the whole program ------------------------------------------------------------------------

TEST(WholeProgram, SmallCapitalFontFromTheSampleAfm) {
    test_support::temp_tree dir;
    ASSERT_EQ(run_metrix({"metrix-out-sample", "-V", "sc"}, dir.root()), 0);
    std::string error;
    std::vector<unsigned char> bytes = to_bytes(dir.read("metrix-out-sample.tfm"));
    std::optional<tfm_file> tfm = read_tfm_bytes(bytes, error);
    ASSERT_TRUE(tfm) << error;
    EXPECT_EQ(tfm->counts.bc, 32);
    EXPECT_EQ(tfm->counts.ec, 245);
    EXPECT_EQ(tfm->widths.size(), 8u);  // seven distinct widths and the zero entry
    EXPECT_EQ(tfm->font_id(), "MetrixOut-Sample");
    EXPECT_EQ(tfm->coding_scheme(), "AdobeStandardEncoding");
    // chars starts at bc, here 32, so A is entry 65 - 32 = 33, and its width is an index into the
    // table of fix words.
    EXPECT_EQ(tfm->widths[size_t(tfm->chars[65 - 32].width_index)], metrix::to_fix_word(722));
    std::string vpl = dir.read("sc.vpl");
    // The title repeats the command line, so it is built from the program's name and the arguments
    // passed above.
    std::string title = "(VTITLE Created by " + test_support::built_program("metrix") +
                        " metrix-out-sample -V sc)\n";
    // TeX- and -CSC take 8 of the family's 19 characters, leaving 11 for metri and sample. A's
    // kern with T, -111, becomes -88.8 for a and keeps T as partner because there is no t. aacute
    // has no capital form here, so it draws the lowercase a, octal 141, from font 0 and then moves
    // back 388 from the width 444 to set the acute at 56.
    EXPECT_EQ(vpl, title +
                       "(COMMENT Please edit that VTITLE if you edit this file)\n"
                       "(FAMILY TeX-metrisample-CSC)\n"
                       "(CODINGSCHEME AdobeStandardEncoding + TeX text)\n"
                       "(DESIGNSIZE R 10.0)\n"
                       "(DESIGNUNITS R 1000)\n"
                       "(COMMENT DESIGNSIZE (1 em) IS IN POINTS)\n"
                       "(COMMENT OTHER DIMENSIONS ARE MULTIPLES OF DESIGNSIZE/1000)\n"
                       "(FONTDIMEN\n"
                       "   (SPACE D 250)\n"
                       "   (STRETCH D 200)\n"
                       "   (SHRINK D 100)\n"
                       "   (XHEIGHT D 450)\n"
                       "   (QUAD D 1000)\n"
                       "   (EXTRASPACE D 111)\n"
                       "   )\n"
                       "(MAPFONT D 0\n"
                       "   (FONTNAME metrix-out-sample)\n"
                       "   )\n"
                       "(MAPFONT D 1\n"
                       "   (FONTNAME metrix-out-sample)\n"
                       "   (FONTAT D 800)\n"
                       "   )\n"
                       "(LIGTABLE\n"
                       "   (LABEL C A)\n"
                       "   (KRN C T R -111)\n"
                       "   (STOP)\n"
                       "   (LABEL C T)\n"
                       "   (KRN C A R -80)\n"
                       "   (KRN C a R -64.0)\n"
                       "   (STOP)\n"
                       "   (LABEL C a)\n"
                       "   (LABEL O 200) (comment aacute)\n"  // "aacute <> a": kerns at code a
                       "   (KRN C T R -88.8)\n"
                       "   (STOP)\n"
                       "   (LABEL C f)\n"
                       "   (LIG C i O 256)\n"
                       "   (STOP)\n"
                       "   )\n"
                       "(CHARACTER O 20 (comment dotlessi)\n"
                       "   (CHARWD R 278)\n"
                       "   (CHARHT R 460)\n"
                       "   (MAP\n"
                       "      (SETCHAR O 365)\n"
                       "      )\n"
                       "   )\n"
                       "(CHARACTER O 23 (comment acute)\n"
                       "   (CHARWD R 333)\n"
                       "   (CHARHT R 678)\n"
                       "   (MAP\n"
                       "      (SETCHAR O 302)\n"
                       "      )\n"
                       "   )\n"
                       "(CHARACTER O 40 (comment space)\n"
                       "   (CHARWD R 250)\n"
                       "   )\n"
                       "(CHARACTER C A\n"
                       "   (CHARWD R 722)\n"
                       "   (CHARHT R 674)\n"
                       "   )\n"
                       "(CHARACTER C T\n"
                       "   (CHARWD R 611)\n"
                       "   (CHARHT R 662)\n"
                       "   )\n"
                       "(CHARACTER C a\n"
                       "   (CHARWD R 577.6)\n"
                       "   (CHARHT R 539.2)\n"
                       "   (MAP\n"
                       "      (SELECTFONT D 1)\n"
                       "      (SETCHAR O 101)\n"
                       "      )\n"
                       "   )\n"
                       "(CHARACTER C f\n"
                       "   (CHARWD R 333)\n"
                       "   (CHARHT R 683)\n"
                       "   (CHARIC R 50)\n"
                       "   )\n"
                       "(CHARACTER C i\n"
                       "   (CHARWD R 278)\n"
                       "   (CHARHT R 683)\n"
                       "   )\n"
                       "(CHARACTER O 200 (comment aacute)\n"
                       "   (CHARWD R 444)\n"
                       "   (CHARHT R 678)\n"
                       "   (CHARDP R 10)\n"
                       "   (MAP\n"
                       "      (SETCHAR O 141)\n"
                       "      (MOVERIGHT R -388)\n"
                       "      (SETCHAR O 302)\n"
                       "      )\n"
                       "   )\n"
                       "(CHARACTER O 256 (comment fi)\n"
                       "   (CHARWD R 556)\n"
                       "   (CHARHT R 683)\n"
                       "   )\n");
}

// ---- failures ---------------------------------------------------------------------------------

struct vpl_failure {
    // Names the case in failure output and also decides the skip below, so the text full device
    // must stay the same in both places.
    const char *what;
    std::function<void()> set_up;
    std::string message;
};

class VplFailureTest : public VplTest, public ::testing::WithParamInterface<vpl_failure> {};

TEST_P(VplFailureTest, EndsWithMessage) {
    if (!test_support::on_posix && std::string(GetParam().what) == "full device") {
        GTEST_SKIP() << test_support::no_devices;
    }
    add_char("A", 65, 600);
    child_result r = run_in_child([&] {
        metrix::assign_codes();
        options.vpl_file = out_.open_for_writing();
        // Must follow the open, because two cases close options.vpl_file and put another stream in
        // its place. Codes are already assigned, so the failure has to come from write_vpl.
        GetParam().set_up();
        metrix::write_vpl();
    });
    // A body that simply returns gives status 0, so 1 means that write_vpl ended the process.
    EXPECT_EQ(r.status, 1) << GetParam().what;
    EXPECT_EQ(r.err, GetParam().message) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VplFailureTest,
    ::testing::Values(vpl_failure{"unwritable stream",
                                  [] {
                                      std::fclose(options.vpl_file);
                                      options.vpl_file = std::fopen("/dev/null", "rb");
                                  },
                                  "! can't write vpl output file\n"},
                      vpl_failure{"full device",
                                  [] {
                                      // Opening succeeds, but the device reports no space once
                                      // data reaches it. With buffered output that can be as late
                                      // as the flush or close.
                                      std::fclose(options.vpl_file);
                                      options.vpl_file = std::fopen("/dev/full", "wb");
                                  },
                                  "! can't write vpl output file\n"},
                      vpl_failure{"huge small caps",
                                  [] {
                                      // FONTAT is 800 at a scale of 0.8, that is 1000 times the
                                      // scale; 1e10 would give 1e13, beyond a 32-bit integer. No
                                      // small capital has to exist for this, as make_smallcaps is
                                      // not called.
                                      options.vpl_level = 2;
                                      options.smallcaps_scale = 1e10f;
                                  },
                                  "! small caps height too large for vpl file\n"}));

}  // namespace
}  // namespace metrix_out_test
