// Encoding files: their syntax and messages, the re-encoding of the raw font, and which
// LIGKERN instructions apply.
#include "metrix/encoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "metrix/afm.h"
#include "metrix/ligkern.h"
#include "metrix/model.h"
#include "metrix_in_helpers.h"
#include "scoped.h"
#include "trove/trove.h"

namespace {

using namespace metrix;
using metrix_in_test::encoding_text;
using metrix_in_test::run_in_child;
using metrix_in_test::write_file;
using test_support::stream_holding;
using test_support::temp_tree;

// The library finds the encodings; its shared block is this process's own.
class LibraryEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // A child that runs a test's body is this program again: it keeps the block of the
        // program that started it, which holds the block until its end and then removes it
        // (a child ends at once, without clean-up).
        const char *inherited = std::getenv("TROVE_SHM_NAME");
        // A name from elsewhere in the environment does not start with the prefix and is replaced,
        // so the tests never use another program's block. The null test must come first, since a
        // string_view cannot be made from a null pointer.
        if (inherited == nullptr || !std::string_view(inherited).starts_with(prefix)) {
            std::string shm = prefix + std::to_string(getpid());
            test_support::set_variable("TROVE_SHM_NAME", shm.c_str());
        }
        // Like the block's name, the search path is set before the library starts.
        test_support::set_variable("TEXPSHEADERS", TROVE_TEST_DATA_DIR);
        trv_initialize("metrix", "metrix");
        trv_block_status status;
        trv_shared_block_status(&status);  // attaches: the block is held from here on
    }

  private:
    static constexpr const char *prefix = "metrix_in_enc_";
};

// The variable exists for its initializer, which registers the environment before main runs, so
// that SetUp comes before the first test.
const auto *const library_environment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);  // owned by GoogleTest

// Alt and B both claim code 66 and the later one, B, gets it. Aacute has no raw code. The kerning
// line is the last one read, and it turns up in the message for an empty encoding file.
const char *const font =
    "C 65 ; WX 600 ; N A ; B 0 0 1 1 ;\n"
    "C 66 ; WX 600 ; N Alt ; B 0 0 1 1 ;\n"
    "C 66 ; WX 600 ; N B ; B 0 0 1 1 ;\n"
    "C 102 ; WX 300 ; N f ; B 0 0 1 1 ; L i fi ;\n"
    "C 105 ; WX 280 ; N i ; B 0 0 1 1 ;\n"
    "C 174 ; WX 560 ; N fi ; B 0 0 1 1 ;\n"
    "C 86 ; WX 640 ; N V ; B 0 0 1 1 ;\n"
    "C -1 ; WX 600 ; N Aacute ; B 0 0 1 1 ;\n"
    "KPX A V -80\n";

// The tests share the global model and options, so both are put back before and after each one,
// and every test starts with the font above freshly read.
class EncodingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_model();
        read_afm(stream_holding(font));
    }
    void TearDown() override { reset_model(); }
    std::string file(const std::string &name, const std::string &text) {
        write_file(dir.path(name), text);
        return dir.path(name);
    }
    temp_tree dir;
};

// Writes the ligatures of a character in list order, as in "i =: fi; ". The character must exist,
// as the result of the lookup is used directly.
std::string ligs_of(const char *name) {
    std::string text;
    for (const lig_entry &l : lookup_char(name)->ligs) {
        text += l.successor + " " + lig_op_symbols[l.operation] + " " + l.substitute + "; ";
    }
    return text;
}

TEST(EncodingBuiltin, IsTeXTextInTheLowerHalfOnly) {
    encoding_vector v = builtin_encoding();
    EXPECT_EQ(v.name, "TeX text");
    // The samples include both sides of the border: 127 is the last code with a name and 128 the
    // first without.
    struct {
        int code;
        const char *name;
    } cases[] = {{0, "Gamma"},      {13, "quotesingle"}, {25, "germandbls"}, {31, "Oslash"},
                 {32, "space"},     {39, "quoteright"},  {65, "A"},          {92, "backslash"},
                 {96, "quoteleft"}, {123, "braceleft"},  {127, "dieresis"},  {128, ""},
                 {255, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(v.names[c.code], c.name) << c.code;
}

TEST_F(EncodingTest, ReadsTheNameAndAllGlyphsAndIgnoresWhatFollowsTheBracket) {
    std::string text = "% a comment\n/Ex-1 [";
    for (int i = 0; i < 256; ++i)
        text += " /a" + std::to_string(i) + (i % 16 == 15 ? "\n" : "");
    // An open parenthesis cannot start a token and would be fatal inside the list. Here it does no
    // harm, because reading of tokens ends at the bracket.
    text += "] def ( not read\n  % after the list\n";
    encoding_vector v = read_encoding(file("e.enc", text));
    EXPECT_EQ(v.name, "Ex-1");
    EXPECT_EQ(v.names[0], "a0");
    EXPECT_EQ(v.names[255], "a255");
    // The reader must leave no input open, since the next call to read_encoding would take that
    // for an internal error.
    EXPECT_EQ(input_stream, nullptr);
    EXPECT_EQ(scan_pos, no_scan);
}

TEST_F(EncodingTest, TokensSplitAtSlashesAndBrackets) {
    std::string text = "/E[/a/b.c/-_.9";
    // Three names are on the first line; these fill the list up to the required 256.
    for (int i = 3; i < 256; ++i)
        text += "/x\n";
    text += "]";
    encoding_vector v = read_encoding(file("e.enc", text));
    EXPECT_EQ(v.name, "E");
    EXPECT_EQ(v.names[0], "a");
    EXPECT_EQ(v.names[1], "b.c");
    EXPECT_EQ(v.names[2], "-_.9");
}

TEST_F(EncodingTest, PostScriptVectorReencodesTheRawFont) {
    options.ps_encoding_file =
        file("ps.enc",
             encoding_text("Mine",
                           {{65, "A"}, {193, "A"}, {10, "V"}, {11, "missing"}, {12, ".notdef"}}));
    read_encodings();
    EXPECT_EQ(coding_scheme, "Mine");
    ASSERT_TRUE(ps_vector.has_value());
    EXPECT_EQ(ps_vector->name, "Mine");
    adobe_char *a = lookup_char("A");
    // A is named at 65 and 193. Both table entries lead to it, but its record holds only one code,
    // the higher.
    EXPECT_EQ(a->adobe_code, 193);
    EXPECT_EQ(adobe_by_code[65], a);
    EXPECT_EQ(adobe_by_code[193], a);
    EXPECT_EQ(adobe_by_code[10], lookup_char("V"));
    EXPECT_EQ(lookup_char("V")->adobe_code, 10);
    // V moved from 86 to 10, so its old place must be empty. Codes 11 and 12 stay empty too, as
    // the font has no character called missing and .notdef stands for none.
    EXPECT_EQ(adobe_by_code[86], nullptr);
    EXPECT_EQ(adobe_by_code[11], nullptr);
    EXPECT_EQ(adobe_by_code[12], nullptr);
    EXPECT_EQ(lookup_char("f")->adobe_code, -1);
    // Only the PostScript encoding was given, so the output vector is still the built-in one.
    EXPECT_EQ(out_vector.name, "TeX text");
}

TEST_F(EncodingTest, ReencodingTakesTheRawCodeOfEveryCharacter) {
    // B took code 66 from Alt; a vector that names neither must leave neither with a code.
    options.ps_encoding_file = file("ps.enc", encoding_text("Mine", {{1, "A"}}));
    read_encodings();
    EXPECT_EQ(lookup_char("Alt")->adobe_code, -1);
    EXPECT_EQ(lookup_char("B")->adobe_code, -1);
    for (adobe_char *c : char_list) {
        EXPECT_EQ(c->adobe_code, c->name == "A" ? 1 : -1) << c->name;
    }
}

TEST_F(EncodingTest, WhichLigkernInstructionsApply) {
    std::string own = file("own.enc", encoding_text("Own", {{65, "A"}}, "% LIGKERN f i |=: fi ;"));
    std::string plain = file("plain.enc", encoding_text("Plain", {{65, "A"}}, "% no ligkern"));
    // Instructions count only when they come from the output encoding. If that file has any, they
    // replace the built-in ones completely, including the kerns A shares with Aacute. If it has
    // none, the built-in ones stay, and those in the PostScript encoding make no difference.
    struct {
        std::optional<std::string> ps, out;
        const char *f_ligs;
        bool a_shares_kerns_with_aacute;
    } cases[] = {
        {{}, {}, "f =: ff; l =: fl; i =: fi; ", true},
        {{}, own, "i |=: fi; ", false},
        {{}, plain, "f =: ff; l =: fl; i =: fi; ", true},
        {own, {}, "f =: ff; l =: fl; i =: fi; ", true},
        {own, own, "i |=: fi; ", false},
        {own, plain, "f =: ff; l =: fl; i =: fi; ", true},
    };
    for (const auto &c : cases) {
        // Reading the encodings changes the ligatures and kerns of the model, so each case needs
        // the font read anew.
        reset_model();
        read_afm(stream_holding(font));
        options.ps_encoding_file = c.ps;
        options.out_encoding_file = c.out;
        read_encodings();
        EXPECT_EQ(ligs_of("f"), c.f_ligs) << c.ps.value_or("-") << " " << c.out.value_or("-");
        EXPECT_EQ(lookup_char("A")->kern_like.size(), c.a_shares_kerns_with_aacute ? 1u : 0u);
    }
}

TEST_F(EncodingTest, LigkernCommentsApplyInFileOrderInsideAndAfterTheList) {
    // Both comments have an instruction for f followed by i. The later one wins, so i appears once
    // with |=:> instead of =:, while the ligature with V from the first comment remains.
    std::string text = encoding_text("E", {}, "% LIGKERN f i =: fi ; f V =: fi ;");
    text += "% LIGKERN f i |=:> fi ; f {} * ;\n";
    options.out_encoding_file = file("e.enc", text);
    read_encodings();
    EXPECT_EQ(ligs_of("f"), "V =: fi; i |=:> fi; ");
}

// The text of a bad encoding file and the complete message for it: the error, the last line read
// and a caret at the place reached.
struct message_case {
    std::string text;
    std::string err;
};

TEST(EncodingMessages, MalformedFilesEndTheProgram) {
    std::string names;
    for (int i = 0; i < 256; ++i)
        names += "/n\n";
    // For the empty file the quoted line comes from the font, because no line of the encoding has
    // replaced it yet. The file that ends after its names quotes the last of them in the same way.
    const message_case cases[] = {
        {"E [\n", "! first token in encoding must be literal encoding name\nE [\n\n ^\n"},
        {"/ [\n", "! first token in encoding must be literal encoding name\n/ [\n\n ^\n"},
        {"/E /a\n", "! second token in encoding must be mark ([) token\n/E /a\n\n     ^\n"},
        {"/E [ /a ]\n",
         "! tokens 3 to 257 in encoding must be literal names\n/E [ /a ]\n\n         ^\n"},
        {"/E [\n" + names + "def\n",
         "! token 258 in encoding must be make-array (])\ndef\n\n   ^\n"},
        {"/E [\n" + names, "! premature end in encoding file\n/n\n\n^\n"},
        {"/E [ /a (b)\n",
         "! character that cannot start a token in encoding file\n/E [ /a (b)\n\n        ^\n"},
        {"% LIGKERN f i =: ;\n/E [\n",
         "! bad form in LIGKERN command\n% LIGKERN f i =: ;\n\n"
         "                   ^\n"},
        {"", "! premature end in encoding file\nKPX A V -80\n\n^\n"},
    };
    temp_tree dir;
    for (const message_case &c : cases) {
        write_file(dir.path("bad.enc"), c.text);
        // Each error ends the program, so each case runs in a child, and no state of the scanner
        // passes on to the next.
        auto result = run_in_child([&] {
            read_afm(stream_holding(font));
            options.out_encoding_file = dir.path("bad.enc");
            read_encodings();
        });
        EXPECT_EQ(result.status, 1) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
}

TEST(EncodingMessages, PostScriptEncodingCommentsAreNeverParsed) {
    temp_tree dir;
    // This is no valid instruction and would be fatal in an output encoding. Success with no
    // message shows that it was passed over.
    write_file(dir.path("ps.enc"), encoding_text("P", {{65, "A"}}, "% LIGKERN a b c d e f ;"));
    auto result = run_in_child([&] {
        read_afm(stream_holding(font));
        options.ps_encoding_file = dir.path("ps.enc");
        read_encodings();
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(EncodingMessages, ReadingWhileAnotherInputIsOpenIsAnInternalError) {
    auto result = run_in_child([] {
        // Any stream that is not null counts as an open input. The check comes before the file is
        // opened, so the empty name does not matter.
        input_stream = stdin;
        read_encoding({});
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "! oops; internal afmin error\n");
}

}  // namespace
