// The CFF reader, the Type 2 charstring interpreter and the Type 1 writer, on fonts written by
// fontTools (tests/fontfile/make_test_fonts.py) and on their tables damaged in known ways. The
// Type 1 programs are read back with the strict reader of type1_reader.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#endif

#include "case_name.h"
#include "files.h"
#include "fontfile/cff.h"
#include "fontfile/cff_type1.h"
#include "fontfile/sfnt_tables.h"
#include "fontfile/type1_font.h"
#include "fontfile/type2_charstring.h"
#include "type1_reader.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes font_bytes(const std::string &name) {
    std::string text = test_support::read_file(std::string(TROVE_TEST_FONT_DIR) + "/" + name);
    return bytes(text.begin(), text.end());
}

bytes cff_table(const bytes &font) {
    metrix::sfnt_table_lookup cff = metrix::find_sfnt_table(font, "CFF ");
    EXPECT_TRUE(cff.found);
    return bytes(cff.bytes.begin(), cff.bytes.end());
}

test_support::type1_program program_of(const std::string &font_name) {
    metrix::cff_type1_result made = metrix::type1_of_font_file(font_bytes(font_name), font_name);
    EXPECT_TRUE(made.cff);
    EXPECT_EQ(made.program.error, "");
    std::string error;
    std::optional<test_support::type1_program> program =
        test_support::read_type1_program(made.program.pfb, error);
    EXPECT_TRUE(program) << error;
    return program.value_or(test_support::type1_program{});
}

TEST(CffReader, ReadsNamesDictionariesAndGlyphs) {
    bytes table = cff_table(font_bytes("hinted.otf"));
    metrix::cff_result read = metrix::read_cff(table);
    ASSERT_TRUE(read.font) << read.error;
    const metrix::cff_font &f = *read.font;
    EXPECT_EQ(f.name, "Hinted-Test");
    EXPECT_EQ(f.top.full_name, "Hinted-Test Full");
    EXPECT_EQ(f.top.notice, "(c) Test (notice)");
    EXPECT_EQ(f.top.weight, "Medium");
    EXPECT_EQ(f.glyph_names,
              (std::vector<std::string>{".notdef", "A", "acute", "Aacute", "box", "masked",
                                        "curves", "flexes", "called", "arith", "fraction"}));
    EXPECT_EQ(f.priv.blue_values, (std::vector<double>{-15, 0, 700, 715}));
    EXPECT_EQ(f.priv.stem_snap_v, (std::vector<double>{60, 66}));
    EXPECT_EQ(f.priv.subrs.size(), 2u);
    EXPECT_EQ(f.global_subrs.size(), 1u);
}

// The glyphs' programs with the numbers and operators of Type 1: each glyph starts at its
// origin with its hmtx advance (500 + 10 a glyph id here), keeps its stems, draws the paths of
// its Type 2 program (each closed), and switches stems through subroutine 4.
TEST(Type1Writer, GlyphProgramsKeepOutlinesAndStems) {
    test_support::type1_program p = program_of("hinted.otf");
    EXPECT_EQ(p.charstrings["A"],
              "0 510 hsbw 0 40 hstem 0 0 rmoveto 300 700 rlineto 300 -700 rlineto closepath "
              "endchar");
    EXPECT_EQ(p.charstrings["Aacute"], "0 530 hsbw 0 100 20 65 194 seac");
    EXPECT_EQ(p.charstrings["box"],
              "0 540 hsbw 0 40 hstem 700 40 hstem 50 60 vstem 50 0 rmoveto 0 700 rlineto 500 0 "
              "rlineto 0 -700 rlineto closepath endchar");
    // The first mask selects stems 0, 1 and 3 (the vertical one given to hintmask); the second
    // switches to 0 and 2 after the first contour is closed.
    EXPECT_EQ(p.charstrings["masked"],
              "0 550 hsbw 0 40 hstem 340 40 hstem 100 60 vstem 100 0 rmoveto 0 380 rlineto 200 0 "
              "rlineto 0 -380 rlineto closepath 5 4 callsubr 300 0 rmoveto 0 310 rlineto 100 0 "
              "rlineto 0 -310 rlineto closepath endchar");
    EXPECT_EQ(p.charstrings["called"],
              "0 580 hsbw 100 0 rmoveto 0 300 rlineto 200 0 rlineto 0 -300 rlineto closepath "
              "endchar");
    EXPECT_EQ(p.charstrings["arith"],
              "0 590 hsbw 100 0 rmoveto 10 12 rlineto 0 50 rlineto 7 0 rlineto closepath endchar");
    // Fractions stay exact, as quotients.
    EXPECT_EQ(p.charstrings["fraction"],
              "0 600 hsbw 201 2 div 0 rmoveto 801 4 div 1203 4 div rlineto -100 0 rlineto "
              "closepath endchar");
    ASSERT_EQ(p.subrs.size(), 6u);
    EXPECT_EQ(p.subrs[0], "3 0 callothersubr pop pop setcurrentpoint return");
    EXPECT_EQ(p.subrs[1], "0 1 callothersubr return");
    EXPECT_EQ(p.subrs[2], "0 2 callothersubr return");
    EXPECT_EQ(p.subrs[3], "return");
    EXPECT_EQ(p.subrs[4], "1 3 callothersubr pop callsubr return");
    EXPECT_EQ(p.subrs[5], "0 40 hstem 270 40 hstem return");
}

TEST(Type1Writer, FontAndPrivateDictionariesCarryTheFontsValues) {
    test_support::type1_program p = program_of("hinted.otf");
    for (const char *line :
         {"%!PS-AdobeFont-1.0: Hinted-Test ", "/Notice (\\(c\\) Test \\(notice\\)) readonly def\n",
          "/FullName (Hinted-Test Full) readonly def\n", "/Weight (Medium) readonly def\n",
          "/ItalicAngle 0 def\n", "/isFixedPitch false def\n", "/FontName /Hinted-Test def\n",
          "/Encoding StandardEncoding def\n", "/FontType 1 def\n",
          "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n", "currentfile eexec\n"}) {
        EXPECT_NE(p.clear_text.find(line), std::string::npos) << line;
    }
    for (const char *line :
         {"/BlueValues [-15 0 700 715] def\n", "/OtherBlues [-250 -240] def\n",
          "/FamilyBlues [-15 0 700 716] def\n", "/BlueScale 0.04379 def\n", "/BlueShift 8 def\n",
          "/BlueFuzz 0 def\n", "/StdHW [40] def\n", "/StdVW [60] def\n", "/StemSnapH [40 44] def\n",
          "/StemSnapV [60 66] def\n", "/ForceBold true def\n", "/LanguageGroup 1 def\n",
          "/lenIV 4 def\n", "/Subrs 6 array\n", "2 index /CharStrings 11 dict dup begin\n"}) {
        EXPECT_NE(p.private_text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(p.charstrings.size(), 11u);
}

// A font of 2048 units per em: outlines, advances and the Private DICT's lengths scaled to 1000
// and rounded; the matrix is that of 1000 units.
TEST(Type1Writer, OtherUnitsPerEmAreScaledTo1000) {
    test_support::type1_program p = program_of("scaled.otf");
    EXPECT_NE(p.clear_text.find("/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"),
              std::string::npos);
    for (const char *line : {"/BlueValues [-15 0 700 715] def\n", "/BlueShift 7 def\n",
                             "/StdHW [40] def\n", "/StdVW [60] def\n"}) {
        EXPECT_NE(p.private_text.find(line), std::string::npos) << line;
    }
    // box: 510 units of advance are 249 in 1000; its corners at x 50 and 550 lie at 24 and 269.
    EXPECT_EQ(p.charstrings["box"],
              "0 249 hsbw 0 20 hstem 342 20 hstem 24 29 vstem 24 0 rmoveto 0 342 rlineto 245 0 "
              "rlineto 0 -342 rlineto closepath endchar");
}

struct damage_case {
    std::string what;  // the glyph of damaged.otf
    std::string error;
};

class DamagedCharstring : public ::testing::TestWithParam<damage_case> {};

// Each damaged glyph gives its fault, never a read outside its bytes; the Type 1 font draws it
// empty with its advance, and says so.
TEST_P(DamagedCharstring, IsNamedAndDrawnEmpty) {
    const damage_case &c = GetParam();
    bytes font = font_bytes("damaged.otf");
    bytes table = cff_table(font);
    metrix::cff_result read = metrix::read_cff(table);
    ASSERT_TRUE(read.font) << read.error;
    const std::vector<std::string> &names = read.font->glyph_names;
    size_t gid = static_cast<size_t>(std::find(names.begin(), names.end(), c.what) - names.begin());
    ASSERT_LT(gid, names.size());
    EXPECT_EQ(metrix::run_type2(*read.font, gid).error, c.error);
    metrix::cff_type1_result made = metrix::type1_of_font_file(font, "damaged.otf");
    std::string warning = "glyph " + c.what + " of damaged.otf has a damaged charstring (" +
                          c.error + "); it is drawn empty";
    EXPECT_NE(std::find(made.program.warnings.begin(), made.program.warnings.end(), warning),
              made.program.warnings.end());
    std::string error;
    auto program = test_support::read_type1_program(made.program.pfb, error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(program->charstrings[c.what],
              "0 " + std::to_string(500 + 10 * gid) + " hsbw endchar");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCharstring,
    ::testing::Values(damage_case{"overflow", "stack overflow (more than 48 operands)"},
                      damage_case{"noend", "charstring ends without endchar"},
                      damage_case{"nosubr", "call of a subroutine that does not exist"},
                      damage_case{"deep", "subroutine nesting deeper than 10"},
                      damage_case{"stems", "more than 96 stem hints"},
                      damage_case{"operands", "wrong number of operands to rlineto"},
                      damage_case{"mask", "hintmask beyond the end of the charstring"},
                      damage_case{"number", "number beyond the end of the charstring"},
                      damage_case{"operator", "unknown operator 2"},
                      damage_case{"zero", "division by zero"},
                      damage_case{"random", "the operator random, which no outline may depend on"},
                      damage_case{"late", "hstem after the outline or a hintmask began"}),
    test_support::case_name{});

TEST(DamagedCharstring, LeavesTheOtherGlyphsAlone) {
    metrix::cff_type1_result made = metrix::type1_of_font_file(font_bytes("damaged.otf"), "d");
    EXPECT_EQ(made.program.warnings.size(), 12u);
    std::string error;
    auto program = test_support::read_type1_program(made.program.pfb, error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(program->charstrings["good"],
              "0 630 hsbw 0 0 rmoveto 10 10 rlineto closepath endchar");
    // 1 2 3 rolled by -1 is 2 3 1, which subtracts to 0; 0 5 with element 1 copied subtracts
    // to 0 5.
    EXPECT_EQ(program->charstrings["rolled"],
              "0 640 hsbw 100 0 rmoveto 0 5 rlineto closepath endchar");
}

// The glyphs are converted on several threads, a few glyph ids a task, and their hint switches
// numbered in the font's order afterwards: any number of threads gives the same program, and
// the warnings in the font's order.
TEST(Type1Writer, GivesTheSameBytesOnAnyNumberOfThreads) {
    for (const char *name : {"damaged.otf", "hinted.otf"}) {
        SCOPED_TRACE(name);
        bytes table = cff_table(font_bytes(name));
        metrix::cff_result read = metrix::read_cff(table);
        ASSERT_TRUE(read.font) << read.error;
        std::vector<uint16_t> advances(read.font->charstrings.size(), 500);
        metrix::type1_font_result one =
            metrix::write_type1_font(*read.font, advances, 1000, name, 1);
        ASSERT_EQ(one.error, "");
        for (unsigned threads : {2u, 3u, 8u}) {
            metrix::type1_font_result many =
                metrix::write_type1_font(*read.font, advances, 1000, name, threads);
            EXPECT_EQ(many.pfb, one.pfb) << threads << " threads";
            EXPECT_EQ(many.warnings, one.warnings) << threads << " threads";
        }
        // Each damaged glyph's warning comes in the order of the glyphs.
        std::vector<std::string> expected;
        for (const std::string &glyph : read.font->glyph_names) {
            std::string head = "glyph " + glyph + " of " + name + " has a damaged charstring";
            for (const std::string &warning : one.warnings) {
                if (warning.starts_with(head + " ("))
                    expected.push_back(warning);
            }
        }
        EXPECT_EQ(one.warnings, expected);
    }
}

#if defined(__linux__) && defined(__NR_clone3)
// Every thread this process starts from now on fails to start, as under a limit on processes:
// clone3 is unknown to the system, clone refused.
bool refuse_threads() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool thread_starts() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// Where the system gives no thread, the program is made on the caller's thread, the same bytes
// and warnings, and nothing waits for helpers that never came. Run in a child process, which
// the filter confines.
TEST(Type1Writer, MakesTheProgramWhereNoThreadCanBeStarted) {
    bytes font = font_bytes("damaged.otf");
    bytes table = cff_table(font);
    metrix::cff_result read = metrix::read_cff(table);
    ASSERT_TRUE(read.font) << read.error;
    std::vector<uint16_t> advances(read.font->charstrings.size(), 500);
    metrix::type1_font_result one = metrix::write_type1_font(*read.font, advances, 1000, "d", 1);
    metrix::cff_type1_result made = metrix::type1_of_font_file(font, "d");
    ASSERT_NE(made.program.pfb, "");
    auto shared = std::make_shared<const bytes>(font);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // a crew waiting for its helpers would wait for ever
        if (!refuse_threads())
            _exit(3);
        if (thread_starts())
            _exit(6);
        metrix::type1_font_result many =
            metrix::write_type1_font(*read.font, advances, 1000, "d", 8);
        if (many.pfb != one.pfb || many.warnings != one.warnings)
            _exit(4);
        metrix::type1_font_job job(shared, "d");
        if (job.found().warnings != made.program.warnings || job.pfb() != made.program.pfb)
            _exit(5);
        _exit(0);  // no exit handlers: a leak check would want a thread of its own
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 6)
        GTEST_SKIP() << "this system lets no filter refuse new threads";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// A table cut anywhere is an error, never a read beyond the cut (the sanitizer build tells).
TEST(CffReader, EveryTruncationIsAnError) {
    bytes table = cff_table(font_bytes("hinted.otf"));
    for (size_t size = 0; size < table.size(); ++size) {
        metrix::cff_result read = metrix::read_cff(std::span(table.data(), size));
        EXPECT_FALSE(read.font) << "cut at " << size;
        EXPECT_NE(read.error, "") << "cut at " << size;
    }
}

struct table_case {
    std::string what;
    size_t at;  // the byte of the CFF table changed
    uint8_t value;
    std::string error;
};

class DamagedCffTable : public ::testing::TestWithParam<table_case> {};

TEST_P(DamagedCffTable, IsRefusedWithItsFault) {
    const table_case &c = GetParam();
    bytes table = cff_table(font_bytes("hinted.otf"));
    table.at(c.at) = c.value;
    EXPECT_EQ(metrix::read_cff(table).error, c.error);
}

// hinted.otf's CFF table: header of 4 bytes, Name INDEX at 4 (count 1, offset size 1, offsets 1
// and 12: the name "Hinted-Test" at 9 to 19).
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCffTable,
    ::testing::Values(
        table_case{"version", 0, 2, "CFF table damaged: no CFF header of version 1"},
        table_case{"offset_size", 6, 5,
                   "CFF table damaged: Name INDEX has an offset size other than 1 to 4"},
        table_case{"first_offset", 7, 2,
                   "CFF table damaged: Name INDEX does not begin at offset 1"},
        table_case{"offsets_backwards", 8, 0,
                   "CFF table damaged: Name INDEX has an object out of order or beyond the end "
                   "of the table"},
        table_case{"count", 4, 0xff, "CFF table damaged: Name INDEX beyond the end of the table"}),
    test_support::case_name{});

struct finding_case {
    std::string what;                   // tests/fontfile/data/WHAT.cff, found by the fuzz target
    std::string error;                  // of the table; empty when it is read
    std::vector<std::string> warnings;  // of the Type 1 font written of it
};

class FuzzFinding : public ::testing::TestWithParam<finding_case> {};

TEST_P(FuzzFinding, IsAnErrorOrAWarning) {
    const finding_case &c = GetParam();
    std::string text =
        test_support::read_file(std::string(TROVE_TEST_DATA_DIR) + "/" + c.what + ".cff");
    bytes table(text.begin(), text.end());  // the font's charstrings point into it
    metrix::cff_result read = metrix::read_cff(table);
    EXPECT_EQ(read.error, c.error);
    if (!read.font)
        return;
    std::vector<uint16_t> advances(read.font->charstrings.size(), 500);
    EXPECT_EQ(metrix::write_type1_font(*read.font, advances, 1000, "f.otf").warnings, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzFinding,
    ::testing::Values(
        finding_case{
            "huge_string_id", "CFF table damaged: a string id is no number of a string", {}},
        finding_case{
            "stem_after_hintmask",
            "",
            {"glyph A of f.otf has a damaged charstring (charstring ends without endchar); "
             "it is drawn empty",
             "glyph acute of f.otf has a damaged charstring (wrong number of operands to "
             "endchar); it is drawn empty",
             "glyph Aacute of f.otf has a damaged charstring (charstring ends without "
             "endchar); it is drawn empty",
             "glyph box of f.otf has a damaged charstring (wrong number of operands to a "
             "flex operator); it is drawn empty",
             "glyph curves of f.otf has a damaged charstring (callsubr without a "
             "subroutine number); it is drawn empty",
             "glyph flexes of f.otf has a damaged charstring (hintmask after the outline "
             "or a hintmask began); it is drawn empty",
             "glyph called of f.otf has a damaged charstring (unknown operator 0); it is "
             "drawn empty",
             "glyph arith of f.otf has a damaged charstring (hintmask after the outline "
             "or a hintmask began); it is drawn empty",
             "glyph fraction of f.otf has a damaged charstring (unknown operator 0); it "
             "is drawn empty"}}),
    test_support::case_name{});

TEST(CffReader, RefusesACidKeyedFont) {
    metrix::cff_type1_result made = metrix::type1_of_font_file(font_bytes("cid.otf"), "cid.otf");
    EXPECT_TRUE(made.cff);
    EXPECT_EQ(made.program.error,
              "! font file cid.otf holds a CID-keyed CFF font, which metrix cannot write as a "
              "Type 1 font; convert a name-keyed font");
    EXPECT_EQ(made.program.pfb, "");
}

TEST(CffReader, LeavesTrueTypeFontsAlone) {
    metrix::cff_type1_result made = metrix::type1_of_font_file(font_bytes("basic.ttf"), "b.ttf");
    EXPECT_FALSE(made.cff);
    EXPECT_EQ(made.program.error, "");
}

}  // namespace
