// Renaming a font whose licence reserves its names: the Type 1 program's FontName (PFB with
// its segment length, PFA), its file, and the map lines that name them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "family/rename.h"

namespace {

using metrix::family::rename_font;
using metrix::family::renamed_type1;

// Frames data as a PFB segment: the marker byte 0x80, the type, a four-byte length, then the data.
// Three bytes of type 2 start 80 02 03 00 00 00.
std::string pfb_segment(int type, const std::string &data) {
    std::string out = {'\x80', static_cast<char>(type)};
    // The length goes out low byte first, as PFB requires.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(data.size() >> (8 * i) & 0xff);
    return out + data;
}

// The name stands both in the header comment and after /FontName; only the second is expected to
// change.
const std::string clear = "%!PS-AdobeFont-1.0: Lib-Regular 1.0\n/FontName /Lib-Regular def\n";

TEST(Rename, APfbGetsTheNewFontNameAndItsSegmentLength) {
    // The data holds a 0x80 of its own, so segments have to be found by their lengths and not by
    // searching for the marker.
    std::string binary = pfb_segment(2, std::string("\x01\x02\x80", 3));
    std::string pfb = pfb_segment(1, clear) + binary + std::string("\x80\x03", 2);
    std::optional<std::string> renamed = renamed_type1(pfb, "Lib-Regular", "Lib-Regular-X");
    ASSERT_TRUE(renamed);
    // The clear text grows from 63 to 65 bytes, and its length field must follow; the binary
    // segment and the end marker stay byte for byte.
    EXPECT_EQ(*renamed, pfb_segment(1,
                                    "%!PS-AdobeFont-1.0: Lib-Regular 1.0\n/FontName "
                                    "/Lib-Regular-X def\n") +
                            binary + std::string("\x80\x03", 2));
}

TEST(Rename, APfaIsRenamedInItsText) {
    EXPECT_EQ(renamed_type1(clear, "Lib-Regular", "Lib-Regular-X"),
              "%!PS-AdobeFont-1.0: Lib-Regular 1.0\n/FontName /Lib-Regular-X def\n");
}

TEST(Rename, AProgramWithoutThatFontNameIsNotRenamed) {
    EXPECT_EQ(renamed_type1(clear, "Lib", "Lib-X"), std::nullopt);  // a longer name
    EXPECT_EQ(renamed_type1(clear, "Other", "Other-X"), std::nullopt);
    // Twenty bytes keep the 6-byte header and only 14 of the 63 bytes it announces.
    EXPECT_EQ(renamed_type1(pfb_segment(1, clear).substr(0, 20), "Lib-Regular", "L"),
              std::nullopt);  // a segment longer than the file
}

TEST(Rename, TheProgramAndTheMapLinesOfTheFont) {
    std::map<std::string, std::string> files = {
        {"fonts/type1/metrix/lib/lib-r.pfb", clear},
        {"fonts/type1/metrix/lib/Lib-Bold.pfb", "/FontName /Lib-Bold def\n"},
        {"fonts/tfm/metrix/lib/lib-m-n-t1.tfm", "tfm"}};
    std::vector<std::string> lines = {
        "lib-m-n-t1-raw Lib-Regular \" MetrixT1Encoding ReEncodeFont \" <metrix-t1.enc "
        "<lib-r.pfb\n",
        "lib-b-n-t1-raw Lib-Bold <Lib-Bold.pfb\n"};
    // Both the file map and the lines are changed in place; the empty result means no program had
    // to keep its name.
    EXPECT_EQ(rename_font(files, lines, "Lib-Regular", "Lib-Regular-X"),
              std::vector<std::string>{});
    // The new file is called after the new font name, not after lib-r, and the TFM is untouched.
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"fonts/type1/metrix/lib/Lib-Bold.pfb", "/FontName /Lib-Bold def\n"},
                         {"fonts/type1/metrix/lib/Lib-Regular-X.pfb",
                          "%!PS-AdobeFont-1.0: Lib-Regular 1.0\n/FontName /Lib-Regular-X def\n"},
                         {"fonts/tfm/metrix/lib/lib-m-n-t1.tfm", "tfm"}}));
    // The first column is the name TeX knows the font by, so it stays while the font name and the
    // file change.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "lib-m-n-t1-raw Lib-Regular-X \" MetrixT1Encoding ReEncodeFont \" "
                         "<metrix-t1.enc <Lib-Regular-X.pfb\n",
                         "lib-b-n-t1-raw Lib-Bold <Lib-Bold.pfb\n"}));

    // An OpenType program keeps its names, and so does the map line that names it.
    std::vector<std::string> otf = {"lib-m-n-t1-raw Lib-Regular <lib.otf\n"};
    // The result lists the programs left unrenamed, taken here from the map line, as files holds
    // no lib.otf.
    EXPECT_EQ(rename_font(files, otf, "Lib-Regular", "Lib-Regular-X"),
              std::vector<std::string>{"lib.otf"});
    EXPECT_EQ(otf, std::vector<std::string>{"lib-m-n-t1-raw Lib-Regular <lib.otf\n"});
}

}  // namespace
