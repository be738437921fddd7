// The AFM reader: lines, tokens, numbers, the character model it builds and its messages.
#include "metrix/afm.h"

#include <gtest/gtest.h>

#include <climits>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "metrix/model.h"
#include "metrix_in_helpers.h"
#include "resource_limits.h"

namespace {

using namespace metrix;
using metrix_in_test::run_in_child;
using test_support::stream_holding;

// The reader fills variables shared by the whole program, such as `font_name` and `char_list`, so
// the model is reset on both sides of each test. Tests that read several inputs reset it between
// them too, or characters of one case would be found in the next.
class AfmTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_model(); }
    void TearDown() override { reset_model(); }
    // The stream is not closed here: `read_afm` is done with it on return and leaves
    // `input_stream` null, which the fixture test checks.
    void read(const std::string &text) { read_afm(stream_holding(text)); }
};

// Lists the ligatures in stored order, each followed by a blank, as in "l>fl i>fi ", so that one
// string comparison checks names, order and count.
std::string ligs_of(const adobe_char &c) {
    std::string text;
    for (const lig_entry &l : c.ligs)
        text += l.successor + ">" + l.substitute + " ";
    return text;
}

std::string kerns_of(const adobe_char &c) {
    std::string text;
    for (const kern_entry &k : c.kerns)
        text += k.successor + ":" + std::to_string(k.amount) + " ";
    return text;
}

std::string parts_of(const adobe_char &c) {
    std::string text;
    for (const pcc_entry &p : c.parts) {
        text += p.name + "@" + std::to_string(p.dx) + "," + std::to_string(p.dy) + " ";
    }
    return text;
}

TEST(AfmTransform, RoundsHalvesAwayFromZeroAfterScalingAndSlanting) {
    struct {
        int x, y;
        float efactor, slant;
        int expected;
    } cases[] = {
        {600, 0, 1.0f, 0.0f, 600},         {600, 0, 1.5f, 0.0f, 900},
        {500, 700, 1.0f, 0.2f, 640},       {5, 0, 0.5f, 0.0f, 3},
        {-5, 0, 0.5f, 0.0f, -3},           {7, 0, 0.5f, 0.0f, 4},
        {0, -10, 1.0f, 0.25f, -3},         {INT_MAX, 0, 1.0f, 0.0f, INT_MAX},
        {INT_MIN, 0, 1.0f, 0.0f, INT_MIN},
    };
    for (const auto &c : cases) {
        reset_model();
        options.efactor = c.efactor;
        options.slant = c.slant;
        EXPECT_EQ(transform(c.x, c.y), c.expected) << c.x << " " << c.y;
    }
    reset_model();
}

// The cases leave the range through either factor and at either end; INT_MIN * 2.0 and 1 * -3e9
// fall below it.
TEST(AfmTransform, ResultOutsideThirtyTwoBitsIsFatal) {
    struct {
        int x, y;
        float efactor, slant;
    } cases[] = {{INT_MAX, 0, 1.5f, 0.0f},
                 {1000, 0, 1e30f, 0.0f},
                 {0, INT_MIN, 1.0f, 2.0f},
                 {0, 1, 1.0f, -3e9f}};
    for (const auto &c : cases) {
        // The message ends the process with status 1, so each case runs in a child whose status
        // and error output can be compared.
        auto result = run_in_child([&] {
            options.efactor = c.efactor;
            options.slant = c.slant;
            transform(c.x, c.y);
        });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "! transformed value out of range; check the -e and -s factors\n");
    }
}

// Reading stops at the first character that is no digit, so "-17;" is -17. No value has two
// causes, told apart by the flag: no digits at all, or a number that does not fit. The reader
// gives them different messages, "! integer expected" and "! integer out of range".
TEST(AfmNumbers, IntegersAreReadFromTheStartOfTheText) {
    struct {
        const char *text;
        std::optional<int> value;
        bool out_of_range;
    } cases[] = {
        {"42", 42, false},
        {"-17;", -17, false},
        {"+8x", 8, false},
        {"", {}, false},
        {"x1", {}, false},
        {"-", {}, false},
        {"2147483647", INT_MAX, false},
        {"-2147483648", INT_MIN, false},
        {"2147483648", {}, true},
        {"-2147483649", {}, true},
        {"99999999999999999999999", {}, true},
    };
    for (const auto &c : cases) {
        bool out_of_range = false;
        EXPECT_EQ(parse_int(c.text, out_of_range), c.value) << c.text;
        EXPECT_EQ(out_of_range, c.out_of_range) << c.text;
    }
}

// The short path reads what parse_int reads, or leaves the token to it.
TEST(AfmNumbers, ShortIntegersAreParseIntsValuesOrLeftToIt) {
    // The short path takes at most nine digits besides the sign. Any such number fits 32 bits,
    // since 999999999 is below 2147483647, while 1234567890 is left over although it would fit.
    struct {
        const char *token;
        std::optional<int> value;
    } cases[] = {
        {"42", 42},
        {"-17;", -17},
        {"+8x", 8},
        {"-0", 0},
        {"007", 7},
        {"123456789", 123456789},
        {"-999999999", -999999999},
        {"1234567890", {}},
        {"2147483648", {}},
        {"", {}},
        {"-", {}},
        {"+", {}},
        {"x1", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(short_integer(c.token), c.value) << c.token;
        bool out_of_range = false;
        // An empty result says only that the short path declines, not that `parse_int` fails too:
        // it may still read 1234567890.
        if (c.value) {
            EXPECT_EQ(parse_int(c.token, out_of_range), c.value) << c.token;
        }
    }
}

// An exponent without digits is left unread, so "3e" is 3. The C library's own number reading
// accepts "inf" and "nan" and turns 1e999 into infinity; here they must give no value.
TEST(AfmNumbers, RealsAreDecimalOnlyAndMustFitAFloat) {
    struct {
        const char *text;
        std::optional<float> value;
    } cases[] = {
        {"1.5", 1.5f},   {"  .2", 0.2f}, {"-12", -12.0f}, {"1.5x", 1.5f}, {"2.", 2.0f},
        {"1e2", 100.0f}, {"3e", 3.0f},   {"", {}},        {".", {}},      {"x", {}},
        {"inf", {}},     {"nan", {}},    {"1e999", {}},   {"-1e999", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_real(c.text), c.value) << c.text;
}

TEST(AfmLineReader, EveryLineEndIsKeptWithItsLine) {
    reset_model();
    // Set directly, without `set_input`, so the test itself closes the stream and clears the
    // pointer, which would otherwise name a closed file.
    input_stream = stream_holding("a\rb\r\nc\nd");
    std::vector<std::string> lines;
    while (read_line())
        lines.push_back(line_record);
    std::fclose(input_stream);
    input_stream = nullptr;
    EXPECT_EQ(lines, (std::vector<std::string>{"a\r", "b\r\n", "c\n", "d"}));
}

// A line end counts as one character even as CR LF: 254 characters pass with either end. Without
// any end, 255 pass, because that place is free; 255 and a line end are one too many.
TEST(AfmLineReader, LengthLimitCountsCharactersBeforeTheTerminator) {
    struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {std::string(254, 'x') + "\n", true},  {std::string(254, 'x') + "\r\n", true},
        {std::string(255, 'x'), true},         {std::string(255, 'x') + "\n", false},
        {std::string(300, 'x') + "\n", false},
    };
    for (const auto &c : cases) {
        auto result = run_in_child([&] {
            input_stream = stream_holding("Comment first\n" + c.text);
            while (read_line()) {
            }
        });
        if (c.accepted) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.status, 1);
            // The long line is never taken over, so the context shown is the line before it, with
            // the caret at its first column. "Comment first" is there to make that context known.
            EXPECT_EQ(result.err,
                      "! input line too long; perhaps input file is malformed?\n"
                      "Comment first\n\n^\n");
        }
    }
}

TEST(AfmTokens, SeparatorsIncludeControlsBlankAndHighBytes) {
    reset_model();
    // The literal is split because a hex escape takes in every hex digit after it: "\xffd" would
    // be one escape, not the byte 0xff and a "d".
    set_line(
        "ab\tc\x80\xff"
        "d  e");
    std::vector<std::string> tokens;
    for (int i = 0; i < 5; ++i)
        tokens.emplace_back(next_token());
    // Past the end of the line a token is empty, not an error.
    EXPECT_EQ(tokens, (std::vector<std::string>{"ab", "c", "d", "e", ""}));
    // A token ends at the next separator, and only the separators after it are skipped. A leading
    // blank therefore gives an empty first token.
    set_line(" lead");
    EXPECT_EQ(next_token(), "");
    EXPECT_EQ(next_token(), "lead");
    reset_model();
}

TEST_F(AfmTest, ReadsTheFontValuesAndEveryRecordOfTheFixture) {
    read_afm(std::fopen(metrix_in_test::data_file("basic.afm").c_str(), "rb"));
    EXPECT_EQ(font_name, "Example-Roman");
    EXPECT_EQ(coding_scheme, "AdobeStandardEncoding");
    EXPECT_FLOAT_EQ(italic_angle, -12.0f);
    EXPECT_FALSE(fixed_pitch);
    EXPECT_EQ(x_height, 450);
    EXPECT_EQ(input_stream, nullptr);

    // Characters are added at the front, so the last one read comes first. "||", which has no raw
    // code, stands at the back and is part of the count.
    ASSERT_EQ(char_list.size(), 11u);
    EXPECT_EQ(char_list.front()->name, "Aacute");
    EXPECT_EQ(char_list.back()->name, "||");
    EXPECT_EQ(char_list.back()->adobe_code, -1);

    adobe_char *v = lookup_char("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(adobe_by_code[86], v);
    EXPECT_EQ(v->width, 640);
    EXPECT_EQ((std::vector<int>{v->llx, v->lly, v->urx, v->ury}),
              (std::vector<int>{10, -5, 630, 700}));
    EXPECT_EQ(kerns_of(*v), "A:-70 ");
    EXPECT_EQ(ligs_of(*lookup_char("f")), "l>fl i>fi ");
    EXPECT_EQ(parts_of(*lookup_char("Aacute")), "A@0,0 acute@150,210 ");
    EXPECT_EQ(lookup_char("Aacute")->adobe_code, -1);
    EXPECT_EQ(lookup_char("missing"), nullptr);
}

// The width is only scaled, while the box is slanted too: its left edge by the lower y and its
// right edge by the upper one. With slant 0.2 and a box of 0 -100 500 700, llx is -100 * 0.2 = -20
// and urx is 500 + 700 * 0.2 = 640. The box is also stretched to the baseline: lly is at most 0
// and ury at least 0, so 10 and -5 both become 0.
TEST_F(AfmTest, CharacterLinesUnderScalingAndSlant) {
    struct {
        float efactor, slant;
        const char *line;
        std::vector<int> expected;  // code, width, llx, lly, urx, ury
    } cases[] = {
        {1.0f, 0.0f, "C 65 ; WX 600 ; N A ; B 0 0 500 700 ;", {65, 600, 0, 0, 500, 700}},
        {1.5f, 0.0f, "C 65 ; WX 600 ; N A ; B 0 0 500 700 ;", {65, 900, 0, 0, 750, 700}},
        {1.0f, 0.2f, "C 65 ; WX 600 ; N A ; B 0 0 500 700 ;", {65, 600, 0, 0, 640, 700}},
        {1.0f, 0.2f, "C 66 ; WX 600 ; N A ; B 0 -100 500 700 ;", {66, 600, -20, -100, 640, 700}},
        {1.0f, 0.0f, "C 67 ; WX 600 ; N A ; B 0 10 500 -5 ;", {67, 600, 0, 0, 500, 0}},
        {1.0f, 0.0f, "C -1 ; WX 250 ; N A ; B 0 0 0 0 ;", {-1, 250, 0, 0, 0, 0}},
        // A code beyond the raw font is no raw code.
        {1.0f, 0.0f, "C 300 ; WX 250 ; N A ; B 0 0 0 0 ;", {-1, 250, 0, 0, 0, 0}},
        {1.0f, 0.0f, "C 256 ; WX 250 ; N A ; B 0 0 0 0 ;", {-1, 250, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        reset_model();
        options.efactor = c.efactor;
        options.slant = c.slant;
        read(std::string(c.line) + "\n");
        adobe_char *a = lookup_char("A");
        ASSERT_NE(a, nullptr) << c.line;
        EXPECT_EQ((std::vector<int>{a->adobe_code, a->width, a->llx, a->lly, a->urx, a->ury}),
                  c.expected)
            << c.line;
        // The whole table is counted, not just the character's own slot, so a character without a
        // raw code that was entered anywhere would show.
        int in_table = 0;
        for (adobe_char *slot : adobe_by_code)
            in_table += slot == a;
        EXPECT_EQ(in_table, c.expected[0] >= 0 ? 1 : 0) << c.line;
    }
}

// The leading blank makes the first token empty, so the line of A names no keyword, and a small
// "c" is no keyword either. A repeated FontName replaces the first, and words after a value are
// ignored.
TEST_F(AfmTest, KeywordsCountOnlyAtTheStartOfALine) {
    read(
        " C 65 ; WX 600 ; N A ; B 0 0 500 700 ;\n"
        "c 66 ; WX 600 ; N B ; B 0 0 500 700 ;\n"
        "FontName First\nFontName Second\nXHeight 500 extra\n"
        "EncodingScheme\nStartCharMetrics 1\n");
    EXPECT_EQ(lookup_char("A"), nullptr);
    EXPECT_EQ(lookup_char("B"), nullptr);
    EXPECT_EQ(font_name, "Second");
    EXPECT_EQ(x_height, 500);
    EXPECT_EQ(coding_scheme, "");
}

// The flag works from its line on: ligatures read before it stay, and those of later C lines are
// dropped. Both "true" and "True" set it.
TEST_F(AfmTest, FixedPitchSkipsTheLigaturesOfLaterCharacters) {
    read(
        "C 102 ; WX 600 ; N f ; B 0 0 1 1 ; L i fi ;\n"
        "IsFixedPitch true\n"
        "C 103 ; WX 600 ; N g ; B 0 0 1 1 ; L i gi ;\n");
    EXPECT_TRUE(fixed_pitch);
    EXPECT_EQ(ligs_of(*lookup_char("f")), "i>fi ");
    EXPECT_EQ(ligs_of(*lookup_char("g")), "");
    reset_model();
    read("IsFixedPitch false\nIsFixedPitch True\n");
    EXPECT_TRUE(fixed_pitch);
}

// The successor of a kern need not be a known character, so "missing" is kept. Only an unknown
// first character makes the reader drop the pair, with a warning.
TEST_F(AfmTest, KernsAndLigaturesAreKeptNewestFirst) {
    read(
        "C 65 ; WX 600 ; N A ; B 0 0 1 1 ; L B AB ; L C AC ;\n"
        "KPX A B -10\nKPX A C -20\nKPX A missing 30\n");
    adobe_char *a = lookup_char("A");
    EXPECT_EQ(ligs_of(*a), "C>AC B>AB ");
    EXPECT_EQ(kerns_of(*a), "missing:30 C:-20 B:-10 ");
}

// Kern lines of every shape the reader takes: the usual one, and amounts with a plus sign,
// leading zeros, blanks and tabs between the tokens and words after them; pairs of two
// characters interleaved, and more pairs than StartKernPairs announced.
TEST_F(AfmTest, KernLinesOfEveryShapeGiveTheirPairs) {
    // StartKernPairs announces 3 and seven pairs follow; all must be kept. The ten digits of
    // 1234567890 are too many for `short_integer`, so that line tests the way through `parse_int`,
    // beside lines the short path can read.
    read(
        "StartCharMetrics 2\n"
        "C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nC 86 ; WX 600 ; N V ; B 0 0 1 1 ;\n"
        "StartKernPairs 3\n"
        "KPX A V -80\nKPX V A +7\nKPX A  T\t007 trailing words\nKPX V W -0\nKPX A B 123456789\n"
        "KPX V X 1234567890\nKPX V Y 5x\n");
    EXPECT_EQ(kerns_of(*lookup_char("A")), "B:123456789 T:7 V:-80 ");
    EXPECT_EQ(kerns_of(*lookup_char("V")), "Y:5 X:1234567890 W:0 A:7 ");
}

// The file is read whole and kern pairs name their successors where its text lies: they keep
// their names while later inputs (an encoding file) are read, at the end of the file without
// a line end, and from a stream that is no file (read as a stream is, names copied).
TEST_F(AfmTest, KernNamesStayWhateverTheInputIsAndWhatIsReadAfterIt) {
    const std::string afm =
        "C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A Vee -80\nKPX A T -7\r\nKPX A quoteright 5";
    read(afm);
    // 20000 lines of 16 bytes are 320000 bytes, enough to refill a 64 KB read buffer several
    // times. Names pointing into such a buffer would by then show other text.
    std::string later;
    for (int i = 0; i < 20000; ++i)
        later += "KPX later lines\n";
    set_input(stream_holding(later));
    while (read_line()) {
    }
    EXPECT_EQ(kerns_of(*lookup_char("A")), "quoteright:5 T:-7 Vee:-80 ");
#ifndef _WIN32
    reset_model();
    const std::string file = testing::TempDir() + "/piped.afm";
    std::FILE *out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs(afm.c_str(), out);
    std::fclose(out);
    // A pipe has no size to ask for and cannot be rewound, so this input cannot be taken in the
    // way a regular file is; the pairs must come out the same.
    std::FILE *pipe = popen(("cat '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    read_afm(pipe);
    EXPECT_EQ(kerns_of(*lookup_char("A")), "quoteright:5 T:-7 Vee:-80 ");
    std::remove(file.c_str());
#endif
}

// -15 * 1.5 = -22.5, rounded away from zero to -23.
TEST_F(AfmTest, KernAmountsAreScaled) {
    options.efactor = 1.5f;
    read("C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A B -15\n");
    EXPECT_EQ(kerns_of(*lookup_char("A")), "B:-23 ");
}

TEST_F(AfmTest, CompositeParts) {
    struct {
        const char *composite_lines;
        const char *parts;
    } cases[] = {
        {"CC Aacute 2 ; PCC A 0 0 ; PCC acute 100 150 ;", "A@0,0 acute@130,150 "},
        // A part without a C line ends the line's parts.
        {"CC Aacute 2 ; PCC A 0 0 ; PCC nope 1 1 ; PCC acute 1 1 ;", "A@0,0 "},
        {"CC Aacute 2 ; PCC nope 0 0 ; PCC A 1 1 ;", ""},
        {"CC Aacute 0 ;", ""},
        // A later line replaces the list once its first part is taken.
        {"CC Aacute 1 ; PCC A 0 0 ;\nCC Aacute 1 ; PCC acute 5 0 ;", "acute@5,0 "},
        {"CC Aacute 1 ; PCC A 0 0 ;\nCC Aacute 1 ; PCC nope 5 0 ;", "A@0,0 "},
        // A negative count runs until a group fails.
        {"CC Aacute -1 ; PCC A 0 0 ; PCC acute 0 0 ;", "A@0,0 acute@0,0 "},
        {"CC Aacute 1 ; XCC A 0 0 ;", ""},
    };
    for (const auto &c : cases) {
        reset_model();
        options.slant = 0.2f;
        read(std::string("C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\n"
                         "C 194 ; WX 333 ; N acute ; B 0 0 1 1 ;\n"
                         "C -1 ; WX 600 ; N Aacute ; B 0 0 1 1 ;\n") +
             c.composite_lines + "\n");
        EXPECT_EQ(parts_of(*lookup_char("Aacute")), c.parts) << c.composite_lines;
    }
}

TEST_F(AfmTest, LookupFindsTheFirstInListOrderBeforeAndAfterReversal) {
    read(
        "C 65 ; WX 100 ; N A ; B 0 0 1 1 ;\n"
        "C 66 ; WX 200 ; N B ; B 0 0 1 1 ;\n"
        "C 67 ; WX 300 ; N A ; B 0 0 1 1 ;\n"
        "C 68 ; WX 400 ; N B ; B 0 0 1 1 ;\n"
        "C 69 ; WX 500 ; N A ; B 0 0 1 1 ;\n");
    // The reference answer is a plain walk of the list. Pointers are compared, since with three
    // characters named A an equal name would prove nothing.
    auto linear_first = [](const std::string &name) -> adobe_char * {
        for (adobe_char *c : char_list) {
            if (c->name == name)
                return c;
        }
        return nullptr;
    };
    for (const char *name : {"A", "B", "||", "C"}) {
        EXPECT_EQ(lookup_char(name), linear_first(name)) << name;
    }
    EXPECT_EQ(lookup_char("A")->width, 500);
    // Reversal changes which of the equal names comes first: "A" goes from the last one read, of
    // width 500, to the first, of width 100. Anything `lookup_char` remembers about the order has
    // to follow.
    reverse_char_list();
    EXPECT_EQ(char_list.front()->name, "||");
    for (const char *name : {"A", "B", "||", "C"}) {
        EXPECT_EQ(lookup_char(name), linear_first(name)) << name;
    }
    EXPECT_EQ(lookup_char("A")->width, 100);
    EXPECT_EQ(lookup_char("B")->width, 200);
}

// `input` is a whole AFM file and `err` everything the child writes to stderr. In these cases a
// text with "!" goes with status 1, and the warning without it with status 0.
struct message_case {
    std::string input;
    std::string err;
    int status;
};

// The context is the line with its own end, a line end and a caret. The caret stands where the
// next token would start, after the last token read and the separators behind it: once WY is read
// in "C 65 ; WY 600 ;", that is column 10, under the 6. A line end is a separator too, so after
// the last token the caret lies beyond the text.
TEST(AfmMessages, ExactTextContextAndCaret) {
    const message_case cases[] = {
        {"C 65 ; WY 600 ;\n", "WX expected: ! syntax error\nC 65 ; WY 600 ;\n\n          ^\n", 1},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1\n",
         "; expected: ! syntax error\nC 65 ; WX 600 ; N A ; B 0 0 1 1\n\n"
         "                                ^\n",
         1},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1 ; L i fi\n",
         "; expected: ! syntax error\nC 65 ; WX 600 ; N A ; B 0 0 1 1 ; L i fi\n\n"
         "                                         ^\n",
         1},
        {"XHeight abc\n", "! integer expected\nXHeight abc\n\n            ^\n", 1},
        {"XHeight\n", "! integer expected\nXHeight\n\n        ^\n", 1},
        {"XHeight 99999999999\n",
         "! integer out of range\nXHeight 99999999999\n\n                    ^\n", 1},
        {"C 65 ; WX 4294967296 ;\n",
         "! integer out of range\nC 65 ; WX 4294967296 ;\n\n                     ^\n", 1},
        {"ItalicAngle east\n", "! number expected\nItalicAngle east\n\n                 ^\n", 1},
        {"ItalicAngle 1e999\n", "! number expected\nItalicAngle 1e999\n\n                  ^\n", 1},
        {"CC Nope 1 ; PCC A 0 0 ;\n",
         "! composite character name not found\nCC Nope 1 ; PCC A 0 0 ;\n\n        ^\n", 1},
        {"KPX Nope A -50\nFontName Later\n", "kern char not found\nKPX Nope A -50\n\n         ^\n",
         0},
        {"KPX Nope A -50\r\n", "kern char not found\nKPX Nope A -50\r\n\n         ^\n", 0},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A B\n",
         "! integer expected\nKPX A B\n\n        ^\n", 1},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A\n", "! integer expected\nKPX A\n\n      ^\n", 1},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A B x\n",
         "! integer expected\nKPX A B x\n\n          ^\n", 1},
        {"C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\nKPX A B 99999999999\n",
         "! integer out of range\nKPX A B 99999999999\n\n                    ^\n", 1},
    };
    for (const message_case &c : cases) {
        auto result = run_in_child([&] {
            read_afm(stream_holding(c.input));
            // Only inputs that set the name "Later" after a warning can show that reading went on.
            // Status 3 cannot be mistaken for the 1 of a fatal message.
            if (font_name != "Later" && c.status == 0 &&
                c.input.find("Later") != std::string::npos) {
                std::exit(3);  // reading did not go on after the warning
            }
        });
        EXPECT_EQ(result.status, c.status) << c.input;
        // On Win32 the test support reads every "\r\n" of a child's output as a line end,
        // the one the context line keeps from its input too.
        EXPECT_EQ(result.err, test_support::on_win32 ? test_support::unix_line_ends(c.err) : c.err)
            << c.input;
    }
}

// The same message as from a direct call of `transform`, but now a line is being read, so context
// follows. 600000 * 1e6 fails at the width, the first value scaled, which puts the caret right
// after it.
TEST(AfmMessages, ScaledValuesBeyondThirtyTwoBitsAreFatal) {
    auto result = run_in_child([] {
        options.efactor = 1e6f;
        read_afm(stream_holding("C 65 ; WX 600000 ; N A ; B 0 0 1 1 ;\n"));
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "! transformed value out of range; check the -e and -s factors\n"
              "C 65 ; WX 600000 ; N A ; B 0 0 1 1 ;\n\n                 ^\n");
}

// Without a line read there is nothing to show, so the message stands alone. The second child
// shows that a text without "!" lets `conv_error` return: "went on" is still printed.
TEST(AfmMessages, MessagesWithoutAnInputLineHaveNoContext) {
    auto result = run_in_child([] { conv_error("! no Adobe characters"); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "! no Adobe characters\n");
    result = run_in_child([] {
        conv_error("a warning");
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "a warning\nwent on\n");
}

// The counts of StartCharMetrics and StartKernPairs only guide the storage: a file of a few
// lines that announces millions is converted in the memory its lines need, far less than the
// run is given here (found by the conversion fuzz target: 46 bytes reserved 566 MB).
TEST(AfmCounts, AnnouncedBeyondWhatTheFileHoldsReserveNothingBig) {
    // Without a limit on memory the run would pass however much it reserved, so the test is
    // skipped, not passed.
    if (!test_support::resource_limits)
        GTEST_SKIP() << test_support::no_resource_limits;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space";
#endif
    test_support::temp_tree dir;
    dir.write("big.afm",
              "StartFontMetrics 2.0\nFontName Big\nStartCharMetrics 16000000\n"
              "C 65 ; WX 500 ; N A ; B 0 0 400 700 ;\nEndCharMetrics\n"
              "StartKernPairs 60000000\nKPX A A -5\nEndKernPairs\nEndFontMetrics\n");
    metrix_in_test::child_result r = metrix_in_test::run_metrix(dir.root(), {"big"}, {}, [] {
#ifndef _WIN32
        rlimit limit{};
        // 192 MiB is 201326592 bytes. Reserving even four bytes for each of the 60000000 announced
        // pairs would take 240000000 and fail. The hard limit is lowered along with the soft one,
        // so the soft one cannot simply be raised again.
        limit.rlim_cur = limit.rlim_max = rlim_t{192} << 20;
        setrlimit(RLIMIT_AS, &limit);
#endif
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "big Big\n");
}

}  // namespace
