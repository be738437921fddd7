// The property-list parser: hand-written PL and VPL files with every property, and faulty
// ones with their whole messages; what it reads is compiled and read back with the strict
// TFM and VF readers.
#include "texfont/property_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "texfont/pl_writer.h"
#include "texfont/vf_file.h"
#include "texfont/vf_reader.h"
#include "texfont/vf_tfm.h"

namespace {

using metrix::pl_kind;
using metrix::virtual_font;
using lines = std::vector<std::string>;

// Compiles the font to TFM words, turns them into bytes and reads those with the strict reader, so
// a test that looks at the result checks the compiler's output as well as the parser's.
metrix::tfm_file tfm_of(const virtual_font &font) {
    std::string error;
    std::optional<metrix::tfm_file> tfm =
        metrix::read_tfm_bytes(metrix::bytes_of_words(metrix::virtual_font_tfm(font)), error);
    // ASSERT_TRUE works only in a function returning void, so a failure is recorded here and an
    // empty file is returned.
    EXPECT_TRUE(tfm) << error;
    return tfm.value_or(metrix::tfm_file{});
}

// The VF counterpart of tfm_of. The checksum written into the VF is the one computed from the font
// itself.
metrix::vf_file vf_of(const virtual_font &font) {
    std::string error;
    std::optional<metrix::vf_file> vf = metrix::read_vf_bytes(
        metrix::vf_bytes(font, metrix::virtual_font_checksum(font), {}), error);
    EXPECT_TRUE(vf) << error;
    return vf.value_or(metrix::vf_file{});
}

// For texts that must be read without an error and without a warning. A test that expects a
// warning calls read_property_list itself.
virtual_font parsed(const std::string &text, pl_kind kind) {
    metrix::pl_result r = metrix::read_property_list(text, kind);
    // The streamed operands are evaluated only when the expectation fails, so the error is
    // dereferenced only when there is one; the same holds for front() on the warnings below.
    EXPECT_FALSE(r.error) << r.error->at.line << ":" << r.error->at.column << ": " << r.error->text;
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().text;
    return r.font.value_or(virtual_font{});
}

// The chars of a TFM file begin at its first code, bc, and not at 0. With bc 1, code 20 is element
// 19. A code below bc wraps to a huge index, and at() throws.
const metrix::tfm_char &char_of(const metrix::tfm_file &tfm, int code) {
    return tfm.chars.at(size_t(code - tfm.counts.bc));
}

struct good_case {
    const char *name;
    pl_kind kind;
    const char *text;
    // Receives the parsed font and compiles it with tfm_of or vf_of where the expectations concern
    // the files.
    std::function<void(const virtual_font &)> check;
};

class GoodPropertyList : public ::testing::TestWithParam<good_case> {};

TEST_P(GoodPropertyList, IsReadAsWritten) {
    const good_case &c = GetParam();
    c.check(parsed(c.text, c.kind));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodPropertyList,
    ::testing::Values(
        good_case{"HeaderProperties", pl_kind::pl,
                  "(COMMENT a comment (with parentheses) anywhere)\n"
                  "(family Test Family)(CODINGSCHEME TeX text)(DESIGNSIZE R 12.5)\n"
                  "(CHECKSUM H DEADBEEF)(SEVENBITSAFEFLAG true)(FACE F BIE)\n"
                  "(HEADER D 19 O 17)(BOUNDARYCHAR C Z)",
                  [](const virtual_font &f) {
                      metrix::tfm_file tfm = tfm_of(f);
                      EXPECT_EQ(tfm.font_id(), "Test Family");
                      EXPECT_EQ(tfm.coding_scheme(), "TeX text");
                      // A fix word has 20 fraction bits, so 12.5 points are 12.5 * 1048576 =
                      // 13107200.
                      EXPECT_EQ(tfm.design_size(), uint32_t(12.5 * (1 << 20)));
                      EXPECT_EQ(tfm.checksum(), 0xDEADBEEFu);
                      // the flag, and the face B I E: 2 + 1 + 12
                      ASSERT_EQ(tfm.header.size(), 20u);
                      EXPECT_EQ(tfm.header[17], 0x8000000Fu);
                      // HEADER D 19 makes the header reach word 19, and word 18, which nothing
                      // sets, is filled with zero.
                      EXPECT_EQ(tfm.header[18], 0u);
                      EXPECT_EQ(tfm.header[19], 017u);
                      // The code is looked at in the parsed font, since Z is no CHARACTER of this
                      // one.
                      EXPECT_EQ(f.boundary_char, 'Z');
                  }},
        good_case{"NumbersInEveryForm", pl_kind::pl,
                  "(CHARACTER C A (CHARWD R 0.5))(CHARACTER D 66 (CHARWD D 1))\n"
                  "(CHARACTER O 103 (CHARWD R -.25))(CHARACTER H 4a (CHARWD R +2))\n"
                  "(CHARACTER F LIE (CHARWD R 0.000001))",
                  [](const virtual_font &f) {
                      EXPECT_EQ(f.chars['A']->width, 1 << 19);
                      // Both numbers are decimal here: D 66 is the code of B, and a dimension may
                      // be given with D as well as with R.
                      EXPECT_EQ(f.chars['B']->width, 1 << 20);
                      // O 103 is 67, the code of C. The real -.25 has no digit before its point
                      // and is still accepted.
                      EXPECT_EQ(f.chars['C']->width, -(1 << 18));
                      EXPECT_EQ(f.chars[0x4a]->width, 2 << 20);
                      // 0.000001 * 1048576 is 1.048576, which rounds to 1, the smallest positive
                      // fix word.
                      EXPECT_EQ(f.chars[17]->width, 1);  // F LIE: 4 + 1 + 12
                  }},
        good_case{"DesignUnitsScaleWhatFollows", pl_kind::pl,
                  "(CHARACTER C a (CHARWD R 1))(DESIGNUNITS R 1000)\n"
                  "(CHARACTER C b (CHARWD R 500)(CHARHT R 700)(CHARDP R 10)(CHARIC R 20.5))",
                  [](const virtual_font &f) {
                      // This character comes before DESIGNUNITS, so its R 1 is still one whole
                      // design size; for b, after it, 500 of 1000 units are half of one.
                      EXPECT_EQ(f.chars['a']->width, 1 << 20);
                      EXPECT_EQ(f.chars['b']->width, 1 << 19);
                      // The values are rounded to the nearest fix word: 0.7 * 1048576 = 734003.2
                      // gives 734003, 0.01 gives 10485.76 and so 10486, and 0.0205 gives 21495.808
                      // and so 21496.
                      EXPECT_EQ(f.chars['b']->height, 734003);
                      EXPECT_EQ(f.chars['b']->depth, 10486);
                      EXPECT_EQ(f.chars['b']->italic, 21496);
                  }},
        good_case{"FontDimensionsByNameAndNumber", pl_kind::pl,
                  "(CODINGSCHEME TeX math symbols)\n"
                  "(FONTDIMEN (SLANT R 20) (SPACE R 0.25) (STRETCH R 0.1) (SHRINK R 0.05)\n"
                  "  (XHEIGHT R 0.4) (QUAD R 1) (EXTRASPACE R 0.1) (NUM1 R 0.5)\n"
                  "  (AXISHEIGHT R 0.25) (PARAMETER D 24 R -1))",
                  [](const virtual_font &f) {
                      // The highest number given, PARAMETER D 24, sets the length. Parameter n is
                      // element n - 1, so NUM1, parameter 8, is element 7 and AXISHEIGHT,
                      // parameter 22, is element 21.
                      ASSERT_EQ(f.params.size(), 24u);
                      EXPECT_EQ(f.params[0], 20 << 20);  // a slant is no dimension
                      EXPECT_EQ(f.params[1], 1 << 18);
                      EXPECT_EQ(f.params[7], 1 << 19);
                      EXPECT_EQ(f.params[21], 1 << 18);
                      // Parameter 23 is not in the list, and the gap before parameter 24 is filled
                      // with zero.
                      EXPECT_EQ(f.params[22], 0);
                      EXPECT_EQ(f.params[23], -(1 << 20));
                      EXPECT_EQ(tfm_of(f).params, f.params);
                  }},
        good_case{"MathExtensionNamesAndCharacterTags", pl_kind::pl,
                  "(CODINGSCHEME TEX MATH EXTENSION)(FONTDIMEN (DEFAULTRULETHICKNESS R 0.04)"
                  "(BIGOPSPACING5 R 0.1))\n"
                  "(CHARACTER O 0 (CHARWD R 0.4) (NEXTLARGER O 20))\n"
                  "(CHARACTER O 20 (CHARWD R 0.5) (NEXTLARGER O 60))\n"
                  "(CHARACTER O 60 (CHARWD R 0.6) (VARCHAR (TOP O 70) (BOT O 72) (REP O 76)))\n"
                  "(CHARACTER O 61 (CHARWD R 0.6) (VARCHAR (MID O 70)))\n"
                  "(CHARACTER O 70 (CHARWD R 0.9))(CHARACTER O 72 (CHARWD R 0.9))"
                  "(CHARACTER O 76 (CHARWD R 0.9))",
                  [](const virtual_font &f) {
                      // BIGOPSPACING5 is parameter 13 of a math extension font, the highest one
                      // given here. The coding scheme is in capitals in this case and still makes
                      // these names known.
                      EXPECT_EQ(f.params.size(), 13u);
                      metrix::tfm_file tfm = tfm_of(f);
                      // Tag 2 marks a character with a next larger one, whose code is the
                      // remainder: octal 20.
                      EXPECT_EQ(char_of(tfm, 0).tag, 2);
                      EXPECT_EQ(char_of(tfm, 0).remainder, 020);
                      // Tag 3 marks an extensible character. Each recipe is one word of exten
                      // holding the top, middle, bottom and repeated pieces from the high byte
                      // down: 070, none, 072 and 076 give 38 00 3a 3e in hexadecimal.
                      EXPECT_EQ(char_of(tfm, 060).tag, 3);
                      // a missing REP repeats the character itself
                      EXPECT_EQ(tfm.exten, (std::vector<uint32_t>{0x38003a3eu, 0x00380031u}));
                      // The remainder of an extensible character is the index of its recipe in
                      // exten; 061 owns the second.
                      EXPECT_EQ(char_of(tfm, 061).remainder, 1);
                  }},
        good_case{"LigtableWithEveryStep", pl_kind::pl,
                  "(BOUNDARYCHAR O 200)\n"
                  "(LIGTABLE (LABEL boundarychar) (LIG C f O 1) (STOP)\n"
                  "  (LABEL C f) (lig C i O 1) (/LIG C l O 2) (/LIG> C f O 3) (LIG/ C j O 1)\n"
                  "  (LIG/> C k O 1) (/LIG/ C m O 1) (/LIG/> C n O 1) (/LIG/>> C o O 1)\n"
                  "  (KRN O 200 R -0.1) (SKIP D 1) (KRN C a R 0.05) (KRN C b R -0.1) (STOP))\n"
                  "(CHARACTER C f (CHARWD R 0.3))(CHARACTER O 1 (CHARWD R 0.6))\n"
                  "(CHARACTER O 2 (CHARWD R 0.6))(CHARACTER O 3 (CHARWD R 0.6))\n"
                  "(CHARACTER C a (CHARWD R 0.5))(CHARACTER C b (CHARWD R 0.5))\n"
                  "(CHARACTER C i (CHARWD R 0.3))(CHARACTER C j (CHARWD R 0.3))"
                  "(CHARACTER C k (CHARWD R 0.3))(CHARACTER C l (CHARWD R 0.3))"
                  "(CHARACTER C m (CHARWD R 0.3))(CHARACTER C n (CHARWD R 0.3))"
                  "(CHARACTER C o (CHARWD R 0.3))",
                  [](const virtual_font &f) {
                      metrix::tfm_file tfm = tfm_of(f);
                      // An empty text means that the lig/kern program has no fault.
                      EXPECT_EQ(metrix::ligkern_fault(tfm), "");
                      std::string error;
                      // The program is listed as it is followed from f, with codes in decimal.
                      // SKIP D 1 after the boundary kern passes over the kern with a (97), so that
                      // kern is missing here and KRN 98 comes next. The lower-case lig in the text
                      // is read like LIG.
                      EXPECT_EQ(*metrix::program_of(tfm, 'f', error),
                                (lines{"LIG 105 1", "/LIG 108 2", "/LIG> 102 3", "LIG/ 106 1",
                                       "LIG/> 107 1", "/LIG/ 109 1", "/LIG/> 110 1",
                                       "/LIG/>> 111 1", "KRN 128 -104858", "KRN 98 -104858"}));
                      EXPECT_EQ(*metrix::boundary_program_of(tfm, error), (lines{"LIG 102 1"}));
                      // Octal 200 is no CHARACTER of this font. The kern with it is accepted
                      // because it is the BOUNDARYCHAR.
                      EXPECT_EQ(metrix::right_boundary_of(tfm), 0200);
                      // The two kerns of -0.1 share one entry. The skipped kern of 0.05 is not
                      // reachable from f, yet its amount is kept: 0.05 * 1048576 = 52428.8,
                      // rounded to 52429.
                      EXPECT_EQ(tfm.kerns, (std::vector<int32_t>{-104858, 52429}));
                  }},
        good_case{"VirtualFontWithEveryMapCommand", pl_kind::vpl,
                  "(VTITLE A test) (DESIGNUNITS R 1000)\n"
                  "(MAPFONT D 0 (FONTNAME raw) (FONTAREA /fonts/) (FONTCHECKSUM O 123)"
                  " (FONTAT R 1000) (FONTDSIZE R 12))\n"
                  "(MAPFONT D 3 (FONTNAME other) (FONTAT D 500))\n"
                  "(CHARACTER C A (CHARWD R 600) (MAP (SETCHAR C A) (PUSH) (MOVELEFT R 100)"
                  " (MOVEUP R 200) (SELECTFONT D 3) (SETCHAR O 302) (POP) (MOVERIGHT R 10)"
                  " (MOVEDOWN R 5) (SETRULE R 50 R 100) (SPECIAL ps: 0 (x) show)"
                  " (SPECIALHEX 00 ff 4A)))\n"
                  "(CHARACTER C B (CHARWD R 500))",
                  [](const virtual_font &f) {
                      metrix::vf_file vf = vf_of(f);
                      EXPECT_EQ(vf.comment, "A test");
                      // Two fonts with the numbers 0 and 3: the fonts are looked up by their
                      // MAPFONT number, not by position.
                      ASSERT_EQ(vf.fonts.size(), 2u);
                      EXPECT_EQ(vf.fonts[0].area, "/fonts/");
                      EXPECT_EQ(vf.fonts[0].name, "raw");
                      EXPECT_EQ(vf.fonts[0].checksum, 0123u);
                      // FONTAT follows DESIGNUNITS, so 1000 of 1000 units are one design size.
                      // FONTDSIZE does not: its R 12 stays 12 points.
                      EXPECT_EQ(vf.fonts[0].at, 1u << 20);
                      EXPECT_EQ(vf.fonts[0].design_size, 12u << 20);
                      EXPECT_EQ(vf.fonts[3].at, 1u << 19);
                      // MAPFONT D 3 gives no FONTDSIZE, and 10 points are expected for it, not the
                      // 12 of font 0.
                      EXPECT_EQ(vf.fonts[3].design_size, 10u << 20);  // the raw font's
                      // The file knows only right and down, so MOVELEFT and MOVEUP come back with
                      // a minus sign: 100 of 1000 units to the left are -0.1 * 1048576, rounded to
                      // -104858. No font command precedes the first set, since a packet starts in
                      // the first font. SPECIALHEX begins with a zero byte, so the expected string
                      // needs its explicit length of 3.
                      EXPECT_EQ(vf.packets['A'].commands,
                                (lines{"set 65", "push", "right -104858", "down -209715", "font 3",
                                       "set 194", "pop", "right 10486", "down 5243",
                                       "rule 52429 104858", "special ps: 0 (x) show",
                                       "special " + std::string("\0\xff"
                                                                "J",
                                                                3)}));
                      // B has no MAP, and its packet then sets the character's own code.
                      EXPECT_EQ(vf.packets['B'].commands, (lines{"set 66"}));
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

struct bad_case {
    const char *name;
    pl_kind kind;
    const char *text;
    // Both count from 1. For an unknown property the place is its name, after the parenthesis:
    // three blanks and "(" put CHARWIDTH in column 5.
    int line, column;
    const char *message;
};

class BadPropertyList : public ::testing::TestWithParam<bad_case> {};

// The message is compared whole, so a changed wording in the parser needs the same change in the
// table.
TEST_P(BadPropertyList, IsRefusedWithItsPlace) {
    const bad_case &c = GetParam();
    metrix::pl_result r = metrix::read_property_list(c.text, c.kind);
    EXPECT_FALSE(r.font);
    // Fatal, because the lines below dereference the error.
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->text, c.message);
    EXPECT_EQ(r.error->at.line, c.line);
    EXPECT_EQ(r.error->at.column, c.column);
}

#define CHARS_AB "(CHARACTER C A (CHARWD R 0.5))(CHARACTER C B (CHARWD R 0.5))\n"

// Faults seen only once the whole list is read point back to their cause.
// SkipBeyondTheLastInstruction names column 24, the KRN that the SKIP belongs to, as no
// instruction is left after the one passed over. LigatureCycle names the LABEL of A, in column 12:
// /LIG/ puts a B between A and B, so A meets a B again. WidthOf16DesignSizes shows that the limit
// itself is refused: 16000 of 1000 units are exactly 16. A file that ends too early is reported
// where it ends, after its last newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPropertyList,
    ::testing::Values(
        bad_case{"TextOutsideAProperty", pl_kind::pl, "(FAMILY X)\n  junk", 2, 3,
                 "expected \"(\" to begin a property"},
        bad_case{"ClosingParenthesisAtTheTop", pl_kind::pl, "(FAMILY X))", 1, 11,
                 "expected \"(\" to begin a property"},
        bad_case{"NoName", pl_kind::pl, "( FAMILY X)", 1, 2,
                 "expected a property name after \"(\""},
        bad_case{"UnknownProperty", pl_kind::pl, "(CHARACTER C A\n   (CHARWIDTH R 1))", 2, 5,
                 "CHARWIDTH is not a property of a CHARACTER"},
        bad_case{"MapInAPlFile", pl_kind::pl, "(CHARACTER C A (MAP (SETCHAR C A)))", 1, 17,
                 "MAP belongs in a VPL file, not in a PL file"},
        bad_case{"EndInsideAList", pl_kind::pl, "(FONTDIMEN\n  (SLANT R 0)\n", 3, 1,
                 "the file ends inside the FONTDIMEN of line 1, column 2; expected \")\""},
        bad_case{"ValueWithoutItsParenthesis", pl_kind::pl, "(DESIGNSIZE R 10 R 11)", 1, 18,
                 "expected \")\" to end DESIGNSIZE"},
        bad_case{"CodeInAnUnknownForm", pl_kind::pl, "(CHARACTER X 1)", 1, 13,
                 "expected a character code: C, D, F, H or O and its value"},
        bad_case{"CodeAbove255", pl_kind::pl, "(CHARACTER O 400)", 1, 14,
                 "a character code O 400 is more than 255"},
        bad_case{"OctalWithAnEight", pl_kind::pl, "(CHARACTER O 18)", 1, 14,
                 "expected the octal digits of a character code"},
        bad_case{"ParenthesisAsCharacter", pl_kind::pl, "(CHARACTER C ()", 1, 14,
                 "expected a printable ASCII character other than a parenthesis after C"},
        bad_case{"BadFace", pl_kind::pl, "(FACE F MRX)", 1, 9,
                 "expected a face code such as MRR or BIE after F"},
        bad_case{"RealWithoutDigits", pl_kind::pl, "(DESIGNSIZE R ten)", 1, 15,
                 "expected a real number of at most 18 digits after R"},
        bad_case{"RealTooLarge", pl_kind::pl, "(DESIGNSIZE R 2048)", 1, 13,
                 "real number too large: it must be below 2048 design sizes"},
        bad_case{"DesignSizeBelowOnePoint", pl_kind::pl, "(DESIGNSIZE R 0.5)", 1, 13,
                 "the design size must be at least 1 point"},
        bad_case{"DesignUnitsNotPositive", pl_kind::pl, "(DESIGNUNITS R -1)", 1, 14,
                 "DESIGNUNITS must be positive"},
        bad_case{"WidthOf16DesignSizes", pl_kind::pl,
                 "(DESIGNUNITS R 1000)(CHARACTER C A (CHARWD R 16000))", 1, 44,
                 "a value of 16 design sizes or more, which TeX does not accept"},
        bad_case{"KernOf16DesignSizes", pl_kind::pl, "(LIGTABLE (LABEL C A) (KRN C A R -16))", 1,
                 32, "a value of 16 design sizes or more, which TeX does not accept"},
        bad_case{"SevenBitSafeFlagNeither", pl_kind::pl, "(SEVENBITSAFEFLAG MAYBE)", 1, 19,
                 "expected TRUE or FALSE after SEVENBITSAFEFLAG"},
        bad_case{"HeaderBelow18", pl_kind::pl, "(HEADER D 17 O 0)", 1, 9,
                 "HEADER indexes words from 18 on: the words before have properties of their "
                 "own"},
        bad_case{"ParameterZero", pl_kind::pl, "(FONTDIMEN (PARAMETER D 0 R 1))", 1, 23,
                 "PARAMETER numbers start at 1"},
        bad_case{"MathNameOutsideMathFonts", pl_kind::pl, "(FONTDIMEN (NUM1 R 1))", 1, 13,
                 "NUM1 is not a property of FONTDIMEN"},
        bad_case{"StopWithoutAStep", pl_kind::pl, "(LIGTABLE (LABEL C A) (STOP))", 1, 24,
                 "STOP must follow LIG or KRN"},
        bad_case{"SkipWithoutAStep", pl_kind::pl, "(LIGTABLE (LABEL C A) (SKIP D 1))", 1, 24,
                 "SKIP must follow LIG or KRN"},
        bad_case{"SkipTooFar", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL C A) (KRN C B R 0) (SKIP D 128))", 2, 43,
                 "SKIP passes over at most 127 instructions"},
        bad_case{"SkipBeyondTheLastInstruction", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL C A) (KRN C B R 0) (SKIP D 1) (KRN C A R 0))", 2, 24,
                 "its SKIP passes over the last instruction of the LIGTABLE"},
        bad_case{"LabelWithAWord", pl_kind::pl, "(LIGTABLE (LABEL BOUNDARY))", 1, 18,
                 "expected a character code or BOUNDARYCHAR after LABEL"},
        bad_case{"KernToAMissingCharacter", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL C A)\n (KRN C Z R 0.1))", 3, 3,
                 "KRN names C Z, which is neither a CHARACTER nor the BOUNDARYCHAR"},
        bad_case{"LigatureToAMissingCharacter", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL C A) (LIG C B O 1))", 2, 24,
                 "LIG inserts O 1, which is no CHARACTER"},
        bad_case{"LigatureCycle", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL C A) (/LIG/ C B C B) (STOP)\n"
                          "  (LABEL C B) (LIG/ C B C A))",
                 2, 12,
                 "the ligatures of C A followed by C B come back to that pair without end, and "
                 "TeX would loop on it"},
        bad_case{"BoundaryLigatureCycle", pl_kind::pl,
                 CHARS_AB "(LIGTABLE (LABEL BOUNDARYCHAR) (/LIG C A C A))", 2, 12,
                 "the ligatures of the left boundary followed by C A come back to that pair "
                 "without end, and TeX would loop on it"},
        bad_case{"NextLargerToAMissingCharacter", pl_kind::pl,
                 "(CHARACTER C A (CHARWD R 1) (NEXTLARGER C Z))", 1, 30,
                 "NEXTLARGER names C Z, which is no CHARACTER"},
        bad_case{"NextLargerChainThatComesBack", pl_kind::pl,
                 "(CHARACTER C A (CHARWD R 1) (NEXTLARGER C B))\n"
                 "(CHARACTER C B (CHARWD R 1) (NEXTLARGER C A))",
                 1, 30, "the NEXTLARGER chain of C A comes back to it"},
        bad_case{"VarcharPieceMissing", pl_kind::pl,
                 "(CHARACTER C A (CHARWD R 1) (VARCHAR (TOP C T)))", 1, 30,
                 "VARCHAR names C T, which is no CHARACTER"},
        bad_case{"ProgramAndNextLarger", pl_kind::pl,
                 "(LIGTABLE (LABEL C A) (KRN C A R 0))\n"
                 "(CHARACTER C A (CHARWD R 1) (NEXTLARGER C A))",
                 2, 30,
                 "C A has a lig/kern program and a NEXTLARGER; a character can have only one of "
                 "them"},
        bad_case{"ProgramAndVarchar", pl_kind::pl,
                 "(LIGTABLE (LABEL C A) (KRN C A R 0))\n"
                 "(CHARACTER C A (CHARWD R 1) (VARCHAR (REP C A)))",
                 2, 30,
                 "C A has a lig/kern program and a VARCHAR; a character can have only one of "
                 "them"},
        bad_case{"SelectingAFontNotYetMapped", pl_kind::vpl,
                 "(MAPFONT D 0 (FONTNAME raw))(CHARACTER C A (MAP (SELECTFONT D 1)))", 1, 61,
                 "no MAPFONT D 1 comes before"},
        bad_case{"MapfontTwice", pl_kind::vpl,
                 "(MAPFONT D 0 (FONTNAME raw))\n(MAPFONT D 0 (FONTNAME raw))", 2, 10,
                 "MAPFONT D 0 is given a second time"},
        bad_case{"FontAtNotPositive", pl_kind::vpl, "(MAPFONT D 0 (FONTAT R 0))", 1, 22,
                 "FONTAT must be positive"},
        bad_case{"PopWithoutPush", pl_kind::vpl,
                 "(MAPFONT D 0 (FONTNAME raw))(CHARACTER C A (MAP (POP)))", 1, 53,
                 "POP without a PUSH before it in this MAP"},
        bad_case{"PushWithoutPop", pl_kind::vpl,
                 "(MAPFONT D 0 (FONTNAME raw))(CHARACTER C A (MAP (PUSH)))", 1, 56,
                 "the MAP ends with a PUSH that no POP matches"},
        bad_case{"OddSpecialHex", pl_kind::vpl,
                 "(MAPFONT D 0 (FONTNAME raw))(CHARACTER C A (MAP (SPECIALHEX 4A 4)))", 1, 61,
                 "SPECIALHEX ends in half a byte"},
        bad_case{"CharactersWithoutAFont", pl_kind::vpl, "(CHARACTER C A (CHARWD R 1))\n", 2, 1,
                 "the file ends without a MAPFONT, so its characters have no font to be drawn "
                 "from"}),
    [](const auto &info) { return std::string(info.param.name); });

// The second LABEL C A shares its program with B, so both list only the kern of 0.2 (209715), and
// the first program with its 0.1 is no longer reached from A.
TEST(PropertyListLabels, ALaterLabelTakesTheCharacterWithAWarning) {
    metrix::pl_result r =
        metrix::read_property_list(CHARS_AB
                                   "(LIGTABLE (LABEL C A) (KRN C A R 0.1) (STOP)\n"
                                   "  (LABEL C B) (LABEL C A) (KRN C B R 0.2) (STOP))",
                                   pl_kind::pl);
    ASSERT_TRUE(r.font) << r.error->text;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text,
              "C A already appeared in a LIGTABLE LABEL; the later program "
              "is kept");
    EXPECT_EQ(r.warnings[0].at.line, 3);
    EXPECT_EQ(r.warnings[0].at.column, 16);
    metrix::tfm_file tfm = tfm_of(*r.font);
    std::string error;
    EXPECT_EQ(*metrix::program_of(tfm, 'A', error), (lines{"KRN 66 209715"}));
    EXPECT_EQ(*metrix::program_of(tfm, 'B', error), (lines{"KRN 66 209715"}));
}

// The TFM header gives the family 20 bytes and the coding scheme 40, of which the first holds the
// length; 19 and 39 characters remain. The font is still made, so an overlong string is no error.
TEST(PropertyListStrings, LongerThanTheHeaderHoldsAreCutWithAWarning) {
    metrix::pl_result r = metrix::read_property_list(
        "(FAMILY A family name of 28 chars)\n(CODINGSCHEME " + std::string(45, 'x') + ")",
        pl_kind::pl);
    ASSERT_TRUE(r.font);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].text,
              "FAMILY is longer than 19 characters; only its first 19 are "
              "kept");
    EXPECT_EQ(r.warnings[1].text,
              "CODINGSCHEME is longer than 39 characters; only its first 39 "
              "are kept");
    EXPECT_EQ(r.warnings[1].at.line, 2);
    metrix::tfm_file tfm = tfm_of(*r.font);
    // The cut counts blanks too: the 19th character is the 8 of 28.
    EXPECT_EQ(tfm.font_id(), "A family name of 28");
    EXPECT_EQ(tfm.coding_scheme(), std::string(39, 'x'));
}

// A right boundary without any program: the mark alone would be read as the left boundary's
// pointer too, and the instruction after it must pass TeX's checks.
TEST(PropertyListLigtable, ABoundaryCharacterWithoutProgramsLoads) {
    metrix::tfm_file tfm =
        tfm_of(parsed("(BOUNDARYCHAR O 1)(CHARACTER C A (CHARWD R 1))", pl_kind::pl));
    EXPECT_EQ(metrix::ligkern_fault(tfm), "");
    EXPECT_EQ(metrix::right_boundary_of(tfm), 1);
    std::string error;
    // The result is present but has no lines: the left boundary has an empty program, and this is
    // not reported as an error.
    EXPECT_EQ(*metrix::boundary_program_of(tfm, error), lines{});
}

// A SKIP passes over steps that the cycle check must pass over as well.
TEST(PropertyListLigtable, ACycleOnlyASkipWouldReachIsNone) {
    // Without the SKIP, A before B would reach /LIG/, which puts a B between them, and A would
    // meet a B again without end. The font must be accepted, as the kern for B is what A really
    // reaches.
    metrix::pl_result r = metrix::read_property_list(
        CHARS_AB
        "(LIGTABLE (LABEL C A) (KRN C A R 0) (SKIP D 1) (/LIG/ C B C B)\n"
        "  (KRN C B R 0.1) (STOP))",
        pl_kind::pl);
    ASSERT_TRUE(r.font) << r.error->text;
    std::string error;
    // The passed-over /LIG/ is not listed; 0.1 * 1048576 rounds to 104858.
    EXPECT_EQ(*metrix::program_of(tfm_of(*r.font), 'A', error),
              (lines{"KRN 65 0", "KRN 66 104858"}));
}

// What the writer prints reads back as the same TFM file; a full table of heights is sorted
// whether it was merged or not, so its values in another order still give the same file.
TEST(PropertyListWriter, PrintsWhatCompilesToTheSameFile) {
    std::string text =
        "(DESIGNUNITS R 1000)(SEVENBITSAFEFLAG FALSE)(HEADER D 18 H 1)"
        "(FONTDIMEN (SLANT R 0.2) (PARAMETER D 9 R 3))\n";
    // Fifteen different heights, from 900 down to 382 units, fill the TFM table, which holds 16
    // with the zero at its start. They fall as the codes rise, so the order of the characters is
    // not the sorted order. The italic corrections repeat 0, 1 and 2.
    for (int c = 0; c < 15; ++c) {
        text += "(CHARACTER D " + std::to_string(c + 1) + " (CHARWD R 1) (CHARHT R " +
                std::to_string(900 - 37 * c) + ")(CHARIC R " + std::to_string(c % 3) + "))";
    }
    // These two carry the other tags, a NEXTLARGER and a VARCHAR. They have to stay out of the
    // LABELs below, since a character with a lig/kern program can have neither.
    text +=
        "(CHARACTER D 20 (CHARWD R 0)(NEXTLARGER D 21))(CHARACTER D 21 (CHARWD R 2)"
        "(VARCHAR (TOP D 1) (MID D 2) (BOT D 3) (REP D 4)))";
    // Characters 1 and 2 share one program, and the SKIP leaves a ligature step that neither
    // reaches. The printed text must keep both for the bytes to agree.
    text +=
        "(LIGTABLE (LABEL D 1) (LABEL D 2) (KRN D 3 R -10) (SKIP D 1) (LIG D 4 D 5)"
        "(/LIG/>> D 6 D 7) (STOP))";
    metrix::tfm_file first = tfm_of(parsed(text, pl_kind::pl));
    // The search starts after element 0, the fixed zero that every TFM height table begins with.
    EXPECT_TRUE(std::is_sorted(first.heights.begin() + 1, first.heights.end()));
    std::string error;
    // The null pointer stands for no VF file, so a plain PL text is printed.
    std::optional<std::string> shown = metrix::property_list_text(first, nullptr, error);
    ASSERT_TRUE(shown) << error;
    // The printed text goes through parsed, so it must also be free of warnings.
    std::vector<unsigned char> again =
        metrix::bytes_of_words(metrix::virtual_font_tfm(parsed(*shown, pl_kind::pl)));
    EXPECT_EQ(again, metrix::bytes_of_words(metrix::virtual_font_tfm(parsed(text, pl_kind::pl))))
        << *shown;
}

// Fonts keep the order of their definitions, a special that no SPECIAL can say is written in
// hexadecimal, and a packet that sets its own code needs no MAP.
TEST(PropertyListWriter, PrintsAVirtualFontThatCompilesToTheSameFiles) {
    const std::string text =
        "(VTITLE order) (MAPFONT D 3 (FONTNAME b) (FONTCHECKSUM O 5) (FONTAT R 0.5))\n"
        "(MAPFONT D 1 (FONTNAME a) (FONTDSIZE R 12))\n"
        "(CHARACTER C A (CHARWD R 0.5) (MAP (SETCHAR C A)))\n"
        "(CHARACTER C B (CHARWD R 0.5) (MAP (SELECTFONT D 3) (SETCHAR C A) (PUSH) (MOVEUP R 1)"
        " (SETRULE R 0.1 R 0.2) (POP) (SPECIALHEX 28 0A) (SPECIAL  x)))\n";
    virtual_font font = parsed(text, pl_kind::vpl);
    metrix::vf_file vf = vf_of(font);
    // The first font defined is the one a packet starts in, so sorting 3 and 1 by number would
    // change which font draws A.
    EXPECT_EQ(vf.font_order, (std::vector<int>{3, 1}));
    std::string error;
    // The metrics come from the TFM file and the MAPs and MAPFONTs from the VF file, so both are
    // needed to print a VPL text.
    std::optional<std::string> shown = metrix::property_list_text(tfm_of(font), &vf, error);
    ASSERT_TRUE(shown) << error;
    EXPECT_NE(shown->find("(CHARACTER C A\n   (CHARWD R 0.5)\n   )\n"), std::string::npos);
    // Bytes 28 and 0A are an opening parenthesis without its pair and a line end, so this special
    // stays in hexadecimal. The other, written with two blanks after SPECIAL, is printed with one.
    EXPECT_NE(shown->find("(SPECIALHEX 28 0A)\n      (SPECIAL x)\n"), std::string::npos);
    virtual_font again = parsed(*shown, pl_kind::vpl);
    // Each side carries the checksum computed from its own font, so the bytes agree only if the
    // checksums do too.
    EXPECT_EQ(metrix::vf_bytes(again, metrix::virtual_font_checksum(again), {}),
              metrix::vf_bytes(font, metrix::virtual_font_checksum(font), {}))
        << *shown;
    EXPECT_EQ(metrix::virtual_font_tfm(again), metrix::virtual_font_tfm(font));
}

// A string cut to the length the header holds may lose the pair of a parenthesis: no property
// list can say it.
TEST(PropertyListWriter, RefusesAStringThatNoPropertyListCanSay) {
    // The family has 25 characters and is cut to the 19 of "abcdefghijklmnop(qr", which loses the
    // closing parenthesis. The cut gives a warning, so parsed cannot be used here.
    metrix::pl_result r =
        metrix::read_property_list("(FAMILY abcdefghijklmnop(qrstuvw))", pl_kind::pl);
    ASSERT_TRUE(r.font);
    std::string error;
    // The refusal is an empty result with the reason in error; the reader accepted the same font.
    EXPECT_FALSE(metrix::property_list_text(tfm_of(*r.font), nullptr, error));
    EXPECT_EQ(error, "its FAMILY begins with a blank or holds a parenthesis without its pair");
}

TEST(PropertyListWriter, FixWordsReadBackExactly) {
    // Zero, the smallest steps on both sides of it, whole numbers and the largest magnitudes of
    // both signs. One step is 1/1048576, so the text needs enough digits to tell neighbouring
    // values apart.
    for (int32_t fix : {0, 1, -1, 1 << 20, 10 << 20, 222882, -83886, 0x7fffffff, -0x7fffffff,
                        12345678, -524289}) {
        std::string text = metrix::fix_word_text(fix);
        EXPECT_EQ(metrix::printed_fix_word(*metrix::parse_decimal(text), {1, 0}), fix) << text;
    }
    // A whole number keeps one digit after its point, and a negative fraction keeps the zero
    // before it.
    EXPECT_EQ(metrix::fix_word_text(10 << 20), "10.0");
    EXPECT_EQ(metrix::fix_word_text(-(1 << 19)), "-0.5");
}

}  // namespace
