// Type 1 font programs split into the three parts a PDF file holds, from each form they come
// in, and the forms that are refused.
#include "pdf/pdf_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace metrix {
namespace {

std::vector<uint8_t> bytes(const std::string &text) {
    return {text.begin(), text.end()};
}

// A PFB segment is the byte 0x80, a type byte, the data length in four bytes with the lowest
// first, then the data. For the six bytes of binary the length is written as 06 00 00 00.
std::string pfb_segment(int type, const std::string &data) {
    std::string s = {'\x80', char(type)};
    for (int i = 0; i < 4; ++i) {
        s += char(data.size() >> (8 * i) & 0xff);
    }
    return s + data;
}

const std::string clear = "%!PS-AdobeFont-1.0: Test 1.0\n/FontName /Test def\ncurrentfile eexec\n";
// None of the six bytes is zero, so building the string from a literal keeps them all. The font
// dictionary test counts on this length when it expects /Length2 6.
const std::string binary = "\x9d\x01\xff\x30\x0d\x41";  // the first four are no hex digits
// 64 and 448 make the 512 zeros that close a Type 1 program; the line feed between them checks
// that line ends do not disturb the count.
const std::string zeros = std::string(64, '0') + "\n" + std::string(448, '0') + "\ncleartomark\n";

struct split_case {
    const char *what;
    std::string file;
    std::string clear, encrypted, trailer;  // expected; an error when `error` is set
    std::string error;
};

// The rows use clear, binary and zeros, which must stay defined above so that they are initialised
// first. In the row with "00", 514 zeros follow the binary bytes, and the first two must stay with
// the encrypted part. The hexadecimal row mixes letter case and line feeds yet must decode to the
// same six bytes. The row cut to 20 bytes keeps a 6-byte header that still announces the whole of
// clear, with only 14 bytes after it.
const split_case cases[] = {
    {"pfb", pfb_segment(1, clear) + pfb_segment(2, binary) + pfb_segment(1, zeros) + "\x80\x03",
     clear, binary, zeros, ""},
    {"clear text and binary", clear + binary + zeros, clear, binary, zeros, ""},
    {"binary ending in zero bytes", clear + binary + "00" + zeros, clear, binary + "00", zeros, ""},
    {"pfa hexadecimal", clear + "9D01FF30\n0d41\n" + zeros, clear, binary, zeros, ""},
    {"carriage return after eexec", "%!FontType1\ncurrentfile eexec\r\n" + binary + zeros,
     "%!FontType1\ncurrentfile eexec\r\n", binary, zeros, ""},
    {"no trailer", clear + binary, clear, binary, "", ""},
    {"not a font", "<html></html>", "", "", "", "it is no Type 1 font program (no %! and eexec)"},
    {"pfb segment cut short", pfb_segment(1, clear).substr(0, 20), "", "", "",
     "a PFB segment runs beyond the end of the file"},
    {"pfb without encrypted part", pfb_segment(1, clear) + "\x80\x03", "", "", "",
     "the PFB file lacks its clear text or its encrypted part"},
};

class type1_split : public ::testing::TestWithParam<split_case> {};

TEST_P(type1_split, gives_the_three_parts) {
    const split_case &c = GetParam();
    std::string error;
    std::vector<uint8_t> file = bytes(c.file);
    std::optional<type1_parts> parts = split_type1(file, error);
    if (!c.error.empty()) {
        EXPECT_FALSE(parts);
        EXPECT_EQ(error, c.error);
        return;
    }
    // Stops the test here on failure, since the lines below dereference parts.
    ASSERT_TRUE(parts) << error;
    EXPECT_EQ(parts->clear, bytes(c.clear));
    EXPECT_EQ(parts->encrypted, bytes(c.encrypted));
    EXPECT_EQ(parts->trailer, bytes(c.trailer));
}

INSTANTIATE_TEST_SUITE_P(forms, type1_split, ::testing::ValuesIn(cases), test_support::case_name());

TEST(pdf_fonts, a_type1_font_carries_the_lengths_and_the_encoding) {
    pdf_document pdf;
    type1_parts parts{bytes(clear), bytes(binary), bytes(zeros)};
    std::array<std::string, 256> names;
    // The index is the character code. The codes left empty must come out as /.notdef, and their
    // widths as 0.
    names[65] = "Aacute";
    std::array<double, 256> widths{};
    widths[65] = 722;
    pdf_font_info info;
    info.name = "Test";
    int font = add_type1_font(pdf, info, parts, names, widths);
    std::vector<uint8_t> out = pdf.finish(font, 0);
    std::string file(out.begin(), out.end());
    EXPECT_NE(file.find("/Length1 " + std::to_string(clear.size()) + " /Length2 6 /Length3 " +
                        std::to_string(zeros.size())),
              std::string::npos);
    EXPECT_NE(file.find("/Differences [0 /.notdef"), std::string::npos);
    EXPECT_NE(file.find(" /Aacute /.notdef"), std::string::npos);
    EXPECT_NE(file.find(" 0 0 722 0 "), std::string::npos);
    EXPECT_NE(file.find("/FontFile 3 0 R"), std::string::npos);
}

TEST(pdf_fonts, an_opentype_font_needs_version_1_6) {
    pdf_document pdf;
    std::vector<uint8_t> program = bytes("OTTO....");
    pdf_font_info info;
    info.name = "Test";
    // Glyph 3 with width 500 must appear as "3 [500]" in the /W array.
    int font = add_sfnt_font(pdf, info, program, true, {{3, 500.0}});
    std::vector<uint8_t> out = pdf.finish(font, 0);
    std::string file(out.begin(), out.end());
    EXPECT_EQ(file.substr(0, 8), "%PDF-1.6");
    EXPECT_NE(file.find("/Subtype /OpenType"), std::string::npos);
    EXPECT_NE(file.find("/CIDFontType0"), std::string::npos);
    EXPECT_NE(file.find("/W [ 3 [500] ]"), std::string::npos);
    // /CIDToGIDMap belongs to CIDFontType2 fonts, so it must not appear beside /CIDFontType0.
    EXPECT_EQ(file.find("/CIDToGIDMap"), std::string::npos);
}

}  // namespace
}  // namespace metrix
