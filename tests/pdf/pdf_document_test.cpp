// The PDF file read back strictly: every cross-reference offset at its object, the trailer's
// startxref at the table, each stream's length its bytes, and a compressed stream inflating
// to what was given.
#include "pdf/pdf_document.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace metrix {
namespace {

std::string text_of(const std::vector<uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The offsets of the cross-reference table, checked against the trailer.
std::vector<size_t> xref_offsets(const std::string &file) {
    // Searched from the end, where the trailer stands; adding 10 skips the word and its newline to
    // reach the number.
    size_t start = file.rfind("startxref\n");
    EXPECT_NE(start, std::string::npos);
    size_t xref = std::stoul(file.substr(start + 10));
    EXPECT_EQ(file.compare(xref, 5, "xref\n"), 0);
    // The table opens with xref, a newline and a head such as 0 4. Adding 7 skips the first number
    // and reads the count, which includes entry 0.
    size_t count = std::stoul(file.substr(xref + 7));
    std::vector<size_t> offsets;
    size_t line = file.find('\n', file.find('\n', xref + 5) + 1) + 1;  // after entry 0
    // An entry has 20 bytes: ten digits of offset and the ten bytes compared here. Starting at 1
    // puts object 1 at offsets[0].
    for (size_t i = 1; i < count; ++i, line += 20) {
        EXPECT_EQ(file.substr(line + 10, 10), " 00000 n \n");
        offsets.push_back(std::stoul(file.substr(line, 10)));
    }
    return offsets;
}

TEST(pdf_document, cross_references_point_at_their_objects) {
    pdf_document pdf;
    int a = pdf.reserve(), b = pdf.reserve(), c = pdf.reserve();
    // The numbers are a = 1, b = 2 and c = 3, but the objects are added as c, a, b, so the table
    // must follow the numbers and not the order of adding.
    pdf.add(c, "<< /Type /Catalog /Pages " + std::to_string(a) + " 0 R >>");
    pdf.add(a, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.add_stream(b, "/Subtype /Test", std::string_view("plain bytes"), false);
    std::string file = text_of(pdf.finish(c, 0));
    EXPECT_EQ(file.substr(0, 9), "%PDF-1.4\n");
    std::vector<size_t> offsets = xref_offsets(file);
    ASSERT_EQ(offsets.size(), 3u);
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(file.compare(offsets[i], 8, std::to_string(i + 1) + " 0 obj\n"), 0) << i;
    }
    EXPECT_NE(file.find("<< /Length 11 /Subtype /Test >>\nstream\nplain bytes\nendstream"),
              std::string::npos);
    // Size counts entry 0 as well as the three objects.
    EXPECT_NE(file.find("trailer\n<< /Size 4 /Root 3 0 R >>"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

TEST(pdf_document, compressed_streams_inflate_to_their_bytes) {
    pdf_document pdf;
    int s = pdf.reserve();
    std::string data(5000, 'x');
    for (size_t i = 0; i < data.size(); i += 7) {
        data[i] = char('a' + i % 26);
    }
    pdf.add_stream(s, "", data);
    pdf.require_version(6);
    pdf.require_version(5);  // a lower need leaves the version
    std::string file = text_of(pdf.finish(s, 0));
    EXPECT_EQ(file.substr(0, 9), "%PDF-1.6\n");
    size_t length_at = file.find("/Length ") + 8;
    size_t length = std::stoul(file.substr(length_at));
    ASSERT_NE(file.find("/Filter /FlateDecode"), std::string::npos);
    // The body is measured by the stated length, and endstream must follow directly, so a wrong
    // length shows up here.
    size_t body = file.find("stream\n") + 7;
    EXPECT_EQ(file.compare(body + length, 10, "\nendstream"), 0);
    // Ten spare bytes let a stream that inflates to too much fail in the comparison below. size
    // goes in as the capacity and comes back as the bytes written.
    std::vector<Bytef> out(data.size() + 10);
    uLongf size = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef *>(file.data() + body),
                         uLong(length)),
              Z_OK);
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(size)), data);
}

// The start of what chooses the function: name leads to pdf_name, other words to pdf_string.
struct text_case {
    const char *what;
    std::string in, out;
};

class pdf_strings : public ::testing::TestWithParam<text_case> {};

TEST_P(pdf_strings, escape_what_the_syntax_reserves) {
    const text_case &c = GetParam();
    std::string what = c.what;
    std::string got = what.starts_with("name") ? pdf_name(c.in) : pdf_string(c.in);
    EXPECT_EQ(got, c.out);
}

// Strings escape with a backslash and write control bytes as three octal digits; names use # and
// two hex digits. The explicit length 4 keeps the zero byte in the input.
INSTANTIATE_TEST_SUITE_P(
    cases, pdf_strings,
    ::testing::Values(text_case{"string plain", "Proof of nrr", "(Proof of nrr)"},
                      text_case{"string parentheses", "a(b)c\\", "(a\\(b\\)c\\\\)"},
                      text_case{"string control", std::string("a\nb\0", 4), "(a\\012b\\000)"},
                      text_case{"name plain", "NimbusRoman-Regular", "/NimbusRoman-Regular"},
                      text_case{"name delimiters", "a b/c#d(e)", "/a#20b#2Fc#23d#28e#29"},
                      text_case{"name high bytes", "caf\xe9", "/caf#E9"}),
    test_support::case_name());

// Three decimals are the default, and the second argument sets another number. -0.0001 rounds to
// zero and loses its sign; 1e9 is written without an exponent and keeps its zeros.
TEST(pdf_number, rounds_and_drops_trailing_zeros) {
    EXPECT_EQ(pdf_number(12.0), "12");
    EXPECT_EQ(pdf_number(0.5), "0.5");
    EXPECT_EQ(pdf_number(-3.14159), "-3.142");
    EXPECT_EQ(pdf_number(-0.0001), "0");
    EXPECT_EQ(pdf_number(2.49, 0), "2");
    EXPECT_EQ(pdf_number(1e9), "1000000000");
}

}  // namespace
}  // namespace metrix
